/*
 * Plays a text script against the engine by turning its lines into input events and frames. The
 * constructor fills a table of commands; a command's parser checks the arguments of its line and
 * hands back an action to run later. ParseScript builds the list of actions, and RunScriptText
 * runs them in order once the whole text has passed. Input is pushed to the engine before the
 * frame that should see it, and frames advance through Step, which asks the platform for them.
 * Parsers and actions hold a pointer to the driver, so parsed lines must not outlive it.
 */
#include "app/HeadlessDriver.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/App.h"
#include "app/StateDump.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/FrameCode.h"
#include "engine/Numbers.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "platform/files/PosixFiles.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlRenderer.h"
#include "supply/BlockSpawner.h"

namespace Tolm {

namespace {

// The last factor is frames per second: 100 h × 3600 s × 60 = 21,600,000 frames. The commands that
// take seconds compare against it after multiplying by the frame rate.
constexpr long MAX_FRAMES_PER_COMMAND = 100L * 60 * 60 * 60;  // 100 hours of play
// A whole script may run as long as one command may.
constexpr long MAX_FRAMES_PER_SCRIPT = MAX_FRAMES_PER_COMMAND;
// Applied while a stream or file is being read and again in ParseScript, which also takes text
// straight from a caller.
constexpr size_t MAX_SCRIPT_BYTES = 16 * 1024 * 1024;

// Script text echoed in a message, with control bytes (and any byte outside ASCII) written as
// \xNN, so a bad line cannot drive the terminal or the log it is shown in.
std::string Printable(std::string_view text) {
    // The loop reads unsigned bytes, so 0xE9 compares as 233 rather than as a negative number and
    // comes out as \xe9.
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            // Four characters such as \x1b plus the closing zero fill the five bytes exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

// Zero is a valid count and runs no frame.
std::optional<long> ParseCount(const std::string& text) {
    return ParseInteger<long>(text, 0, MAX_FRAMES_PER_COMMAND);
}

// The line is cut at the first '#', even in the middle of a word, and then split at white space.
// There is no quoting, so an argument cannot contain a blank. "drop 0 3 4 # corner" gives drop, 0,
// 3 and 4; a blank or comment line gives an empty list.
std::vector<std::string> Tokens(std::string_view line) {
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Blanks at the end of the line leave start and i both at the end, and this test keeps
        // them from adding an empty token.
        if (i > start) out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

std::string WrongArgs(const std::string& usage) {
    return "expected '" + usage + "'";
}

constexpr double DEFAULT_UNTIL_SECONDS = 60;

// The end is exclusive: with end 3 the accepted values are 0, 1 and 2.
std::optional<int> ParseIndex(const std::string& text, int end) {
    return ParseInteger<int>(text, 0, end - 1);
}

// Rounds up, so a short positive time still gets a frame: 0.01 s is 0.6 frames and becomes 1. The
// commands check the range of the seconds first, which keeps the conversion to long from
// overflowing.
long FramesFor(double seconds) {
    // 0.7 s is 42 frames, though 0.7 × 60 is a hair above 42 in binary.
    return long(std::ceil(seconds * HeadlessPlatform::FRAMES_PER_SECOND - 1e-9));
}

// A drag moves the finger at most this far per frame, as a quick but real finger would.
constexpr float DRAG_STEP_PIXELS = 24;
// 18 frames at 60 per second, spent with the finger still so that the piece can settle before its
// position is measured.
constexpr double DROP_HOLD_SECONDS = 0.3;
// The piece lags the finger and grows while it lifts; the path is corrected until the first
// square rests this close to the cell's centre.
constexpr float ON_CELL_TOLERANCE = 0.01f;
// DragPiece gives up correcting after this many tries and lets its last check decide.
constexpr int MAX_CORRECTIONS = 4;
// Ends DragFinger even if its goal keeps moving away; at 24 pixels a step this covers up to 24,000
// pixels.
constexpr int MAX_DRAG_STEPS = 1000;

// Returns the first live, active collider with the slot's tag, or null. The slot indexes the tag
// table directly, so it must already be in range; DragPiece makes sure of that by finding a piece
// in the slot first.
const Collider2D* FindSelectionArea(const Engine& engine, int slot) {
    for (const Component* component : engine.components()) {
        if (component->destroyed() || !component->gameObject().activeInHierarchy()) continue;
        if (auto* area = dynamic_cast<const Collider2D*>(component))
            if (area->gameObject().CompareTag(PlayerInput::SELECTION_AREA_TAGS[slot])) return area;
    }
    return nullptr;
}

}  // namespace

// The engine and the platform are kept as references and must outlive the driver. Both sets of
// commands are in the table before a caller can parse a script.
HeadlessDriver::HeadlessDriver(Engine& engine, HeadlessPlatform& platform, DriverOptions options)
    : m_Engine(engine), m_Platform(platform), m_Options(std::move(options)) {
    AddBuiltInCommands();
    AddGameCommands();
}

// Adding a name that is already in the table replaces its parser.
void HeadlessDriver::AddCommand(std::string name, Parser parser) {
    m_Commands[std::move(name)] = std::move(parser);
}

// The quit request is tested before each frame, so no frame runs once the game has asked to leave.
// Callers that asked for more frames simply get fewer, and they look at quitRequested themselves
// if that matters.
void HeadlessDriver::Step(long frames) {
    for (long i = 0; i < frames && !m_Engine.quitRequested(); ++i) m_Platform.Step(m_Engine);
}

// Only y is flipped: on a screen 1280 pixels high, script y 100 becomes engine y 1180.
Vector2 HeadlessDriver::ToEngine(float x, float y) const {
    return {x, float(m_Engine.screen().height) - y};
}

// Without a main camera the world x and y are taken as screen pixels as they are. DragPiece
// refuses to start in that case, so its conversions begin with a camera present.
Vector2 HeadlessDriver::ToScript(Vector3 world) const {
    const Camera* camera = Camera::main();
    const Vector2 screen = camera ? camera->WorldToScreenPoint(world) : world.xy();
    return {screen.x, float(m_Engine.screen().height) - screen.y};
}

// The event is queued before the step so that this same frame handles it. Down, Move and Up all
// use finger 0, so they belong to one continuous touch.
void HeadlessDriver::Down(Vector2 at) {
    m_Engine.input().PushDown(0, ToEngine(at.x, at.y));
    Step(1);
}

TOLM_FRAME_CODE void HeadlessDriver::Move(Vector2 at) {
    m_Engine.input().PushMove(0, ToEngine(at.x, at.y));
    Step(1);
}

void HeadlessDriver::Up(Vector2 at) {
    m_Engine.input().PushUp(0, ToEngine(at.x, at.y));
    Step(1);
}

// Presses the object through the event system instead of sending coordinates, so the script need
// not know the layout. Both failures return before the frame runs, leaving the clock where it was.
bool HeadlessDriver::Tap(const std::string& name, std::string& error) {
    GameObject* control = m_Engine.FindObject(name);
    if (!control || !control->activeInHierarchy()) {
        error = "no active object named '" + name + "'";
        return false;
    }
    if (!m_Engine.eventSystem().Press(control)) {
        error = "'" + name + "' is not a control that takes a tap now";
        return false;
    }
    Step(1);
    return true;
}

// A missing object and an object without an InputField give the same message. The press has to be
// accepted before the text is touched, so a field that refuses input keeps what it had.
bool HeadlessDriver::Type(const std::string& name, const std::string& text, std::string& error) {
    GameObject* control = m_Engine.FindObject(name);
    InputField* field = control ? control->GetComponent<InputField>() : nullptr;
    if (!field) {
        error = "no active text field named '" + name + "'";
        return false;
    }
    if (!m_Engine.eventSystem().Press(control)) {
        error = "'" + name + "' is not a text field that takes typing now";
        return false;
    }
    // Set after the press and before the step, so one frame covers both the tap and the new text.
    field->SetText(text);
    Step(1);
    return true;
}

// The state is tested before the first frame, so a game already there returns true without
// advancing. A quit request also ends the wait, and the result is then false unless the state was
// reached; the caller tells a quit from a time-out with quitRequested.
bool HeadlessDriver::RunUntil(GameState state, double seconds) {
    // The existence test comes first because early in the boot there may be no manager to ask.
    auto reached = [state] {
        return GameManager::s_InstanceExists() && GameManager::Instance()->state() == state;
    };
    const long frames = FramesFor(seconds);
    for (long i = 0; i < frames && !reached() && !m_Engine.quitRequested(); ++i) Step(1);
    return reached();
}

// Walks the finger toward the goal with one Move, and so one frame, per step. For a fixed goal 60
// pixels away the steps are 24, 24 and 12. The goal is a function because the piece moves during
// these frames and the right finger position shifts with it.
Vector2 HeadlessDriver::DragFinger(Vector2 finger, const std::function<Vector2(Vector2)>& goal) {
    for (int i = 0; i < MAX_DRAG_STEPS; ++i) {
        const Vector2 to = goal(finger);
        const Vector2 left = to - finger;
        const float distance = left.magnitude();
        // Already close enough: leaves without spending a frame.
        if (distance < 0.01f) break;
        finger = distance <= DRAG_STEP_PIXELS ? to : finger + left * (DRAG_STEP_PIXELS / distance);
        Move(finger);
    }
    return finger;
}

// An empty result means the finger was not put down and no frame ran. Once it is down a position
// comes back even on failure, with the error set, because the caller still has a finger to lift.
// The path is first steered by a prediction of where the piece will rest, then corrected from its
// measured position.
std::optional<Vector2> HeadlessDriver::DragPiece(int slot, int col, int row, std::string& error) {
    GameManager* game = GameManager::s_InstanceExists() ? GameManager::Instance() : nullptr;
    Board* board = game ? game->board() : nullptr;
    BlockSpawner* spawner = game ? game->spawner() : nullptr;
    // These checks, and those for the piece and its area, come before Down so that a refusal
    // leaves the game untouched.
    if (!board || !spawner || !board->isInitialized() || !Camera::main()) {
        error = "the board is not set up yet";
        return std::nullopt;
    }
    Block* piece = slot >= 0 && slot < BlockSpawner::SLOT_COUNT ? spawner->GetBlock(slot) : nullptr;
    // An empty element list is refused because the first square is read with front() from here on.
    if (!piece || !piece->canMove() || piece->elements().empty()) {
        error = "slot " + std::to_string(slot) + " holds no piece that can be picked up";
        return std::nullopt;
    }
    const Collider2D* area = FindSelectionArea(m_Engine, slot);
    if (!area) {
        error = "slot " + std::to_string(slot) + " has no selection area";
        return std::nullopt;
    }
    // The column and row must already lie on the board; the drop command's parser holds them to 0
    // up to GRID_SIZE - 1.
    const Vector3 cell = board->GetElement(col, row)->gameObject().position();
    // Frames run while the finger is down, and the piece may be destroyed in one of them. The
    // handle is therefore tested again after steps, before the piece is used.
    Handle<Block> held = piece->HandleAs<Block>();
    auto firstSquare = [&held] { return held->elements().front()->position(); };

    Vector2 finger = ToScript(area->gameObject().position());
    Down(finger);
    if (!held) {
        error = "the piece of slot " + std::to_string(slot) + " went away";
        return finger;
    }
    // Where the first square will rest once the piece has caught up with the finger and grown
    // to full size, so the finger can head for the cell from the start.
    auto goal = [&](Vector2 at) {
        // Giving back the finger's own position makes the remaining distance zero, which ends
        // DragFinger at once.
        if (!held) return at;
        const GameObject& body = held->gameObject();
        const float scale = body.lossyScale().x;
        // Dividing by the current scale gives the first square's offset at full size: 0.3 units at
        // scale 0.5 become 0.6. A scale of zero gives no usable offset, so none is added until the
        // piece has some size.
        const Vector3 offset = scale > 0 ? (firstSquare() - body.position()) / scale : Vector3{};
        const Vector3 rest = held->targetPosition() + offset;
        // Moves the finger by the gap that would remain on screen. If the square would rest 10
        // pixels left of the cell, the goal is 10 pixels to the right of where the finger is now.
        return at + (ToScript(cell) - ToScript(rest));
    };
    finger = DragFinger(finger, goal);
    Step(FramesFor(DROP_HOLD_SECONDS));
    // Now the square's real position is used instead of the prediction. A pass shifts the finger
    // by the measured gap and holds again, since the piece needs time to follow before the next
    // measurement means anything.
    for (int i = 0; i < MAX_CORRECTIONS && held; ++i) {
        const Vector3 miss = cell - firstSquare();
        if (std::fabs(miss.x) <= ON_CELL_TOLERANCE && std::fabs(miss.y) <= ON_CELL_TOLERANCE) break;
        const Vector2 to = finger + (ToScript(cell) - ToScript(firstSquare()));
        // The goal is fixed here: the gap was measured with the finger at rest, and measuring it
        // during the move would count the piece's lag as an error.
        finger = DragFinger(finger, [to](Vector2) { return to; });
        Step(FramesFor(DROP_HOLD_SECONDS));
    }
    // The board's own lookup decides, not the tolerance: a square slightly off centre still passes
    // if the board places it in the wanted cell.
    if (!held || board->GetElementByWorldPosition(firstSquare()) != board->GetElement(col, row)) {
        error = "the piece of slot " + std::to_string(slot) + " did not follow the finger to cell (" +
                std::to_string(col) + ", " + std::to_string(row) + ")";
    }
    return finger;
}

// The error is cleared first because its being empty is the result. The finger goes up even when
// the drag reported an error, so the next line does not start with a touch still held. True means
// the piece was let go over the cell, not that the game accepted it.
bool HeadlessDriver::DropPiece(int slot, int col, int row, std::string& error) {
    error.clear();
    const std::optional<Vector2> finger = DragPiece(slot, col, row, error);
    if (finger) Up(*finger);
    return error.empty();
}

bool HeadlessDriver::WriteDump(const std::string& path, std::string& error) const {
    // "-" is standard output, as "--script -" reads standard input.
    if (path == "-") {
        // The flush comes before the stream is tested, so that a failed write of buffered text
        // shows up here.
        std::cout << StateDumpText(m_Engine) << std::flush;
        if (std::cout) return true;
        error = "cannot write the state dump to standard output";
        return false;
    }
    // The writer puts its reason into error, and the next line wraps that reason in a fuller
    // message.
    if (!SystemFiles().WriteAtomically(path, StateDumpText(m_Engine), error)) {
        error = "cannot write the state dump: " + error;
        return false;
    }
    return true;
}

// Draws the game as it stands, without running a frame. The font is checked first so that the
// message can name the option that sets it.
bool HeadlessDriver::WriteShot(const std::string& path, std::string& error) const {
    // With an error code the file test reports an unreadable path as false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_Options.fontPath, ec)) {
        error = "cannot write " + path + ": font not found: " + m_Options.fontPath +
                "; pass a TrueType font with --font PATH";
        return false;
    }
    DrawList list;
    m_Engine.BuildDrawList(list);
    if (!WriteDrawListPng(list, m_Engine.textures(), m_Options.fontPath, m_Options.boldFontPath, path,
                          error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return true;
}

// Parsers here follow one pattern: check the arguments, book longer runs with Plan, and return a
// lambda that owns copies of the parsed values. The copies are needed because the argument list is
// gone by the time the action runs.
void HeadlessDriver::AddBuiltInCommands() {
    AddCommand("frames", [this](const Args& args) -> std::variant<Action, std::string> {
        auto count = args.size() == 1 ? ParseCount(args[0]) : std::nullopt;
        if (!count) return WrongArgs("frames N") + " with N a whole number of frames";
        // The result of Plan can be ignored here, because ParseScript compares the running total
        // with the cap after each command line.
        Plan(*count);
        return [this, n = *count] {
            Step(n);
            return Outcome::Continue();
        };
    });
    AddCommand("wait", [this](const Args& args) -> std::variant<Action, std::string> {
        auto seconds = args.size() == 1 ? ParseReal<double>(args[0]) : std::nullopt;
        // The limit is tested on the double, before FramesFor turns it into a long. At 60 frames a
        // second the longest wait is 360,000 s.
        if (!seconds || *seconds < 0 ||
            *seconds * HeadlessPlatform::FRAMES_PER_SECOND > MAX_FRAMES_PER_COMMAND)
            return WrongArgs("wait S") + " with S seconds, 0 or more";
        const long frames = FramesFor(*seconds);
        Plan(frames);
        return [this, frames] {
            Step(frames);
            return Outcome::Continue();
        };
    });
    using Push = void (Input::*)(int, Vector2);
    // The three touch commands differ only in the Input method they call, so one parser serves
    // them through a member pointer.
    const std::pair<const char*, Push> touches[] = {
        {"down", &Input::PushDown}, {"move", &Input::PushMove}, {"up", &Input::PushUp}};
    for (const auto& [name, push] : touches) {
        // Name and pointer are copied into the parser, because the table they come from is local
        // to this function and the parser lives on in m_Commands.
        AddCommand(name,
                   [this, name = std::string(name),
                    push = push](const Args& args) -> std::variant<Action, std::string> {
                       auto x = args.size() == 2 ? ParseReal<double>(args[0]) : std::nullopt;
                       auto y = args.size() == 2 ? ParseReal<double>(args[1]) : std::nullopt;
                       if (!x || !y) return WrongArgs(name + " X Y") + " with X and Y in screen pixels";
                       return [this, push, at = Vector2{float(*x), float(*y)}] {
                           (m_Engine.input().*push)(0, ToEngine(at.x, at.y));
                           Step(1);
                           return Outcome::Continue();
                       };
                   });
    }
    AddCommand("focus", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1 || (args[0] != "0" && args[0] != "1"))
            return WrongArgs("focus 0") + " or 'focus 1'";
        return [this, focus = args[0] == "1"] {
            // Focus changes take effect at once and run no frame; a script that wants to see the
            // result adds frames itself.
            m_Engine.DispatchFocus(focus);
            return Outcome::Continue();
        };
    });
    AddCommand("back", [this](const Args& args) -> std::variant<Action, std::string> {
        if (!args.empty()) return WrongArgs("back");
        return [this] {
            m_Engine.input().PushBack();
            Step(1);
            return Outcome::Continue();
        };
    });
    AddCommand("tap", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("tap NAME");
        return [this, name = args[0]] {
            std::string error;
            // The name is looked up when the action runs, not while the script is checked, since
            // the object may appear only after earlier lines. A wrong name therefore stops the
            // script partway.
            if (!Tap(name, error)) return Outcome::Stop(EXIT_USAGE, error);
            return Outcome::Continue();
        };
    });
    AddCommand("type", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.empty() || args.size() > 2) return WrongArgs("type NAME TEXT");
        // "type NAME" without a text is valid and empties the field.
        return [this, name = args[0], text = args.size() == 2 ? args[1] : std::string()] {
            std::string error;
            if (!Type(name, text, error)) return Outcome::Stop(EXIT_USAGE, error);
            return Outcome::Continue();
        };
    });
    AddCommand("dump", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("dump FILE");
        return [this, path = args[0]] {
            std::string error;
            if (!WriteDump(path, error)) return Outcome::Stop(EXIT_FAILURE_RUNTIME, error);
            return Outcome::Continue();
        };
    });
    AddCommand("shot", [this](const Args& args) -> std::variant<Action, std::string> {
        if (args.size() != 1) return WrongArgs("shot FILE");
        return [this, path = args[0]] {
            std::string error;
            if (!WriteShot(path, error)) return Outcome::Stop(EXIT_FAILURE_RUNTIME, error);
            return Outcome::Continue();
        };
    });
    AddCommand("quit", [this](const Args& args) -> std::variant<Action, std::string> {
        if (!args.empty()) return WrongArgs("quit");
        return [this] {
            // Later lines do not run after this, though they have been checked along with the
            // rest.
            m_Engine.RunQuitPath();
            return Outcome::Stop(EXIT_OK);
        };
    });
}

void HeadlessDriver::AddGameCommands() {
    AddCommand("until", [this](const Args& args) -> std::variant<Action, std::string> {
        const std::string usage =
            WrongArgs("until STATE [S]") + " with STATE StartUp, Playing, Replaying or Lose and S seconds";
        if (args.empty() || args.size() > 2) return usage;
        const std::optional<GameState> state = GameStateFromName(args[0]);
        // The default stands only when no time is given. A second argument that is not a number
        // overwrites it with an empty value, which the test below refuses.
        std::optional<double> seconds = DEFAULT_UNTIL_SECONDS;
        if (args.size() == 2) seconds = ParseReal<double>(args[1]);
        if (!state || !seconds || *seconds <= 0 ||
            *seconds * HeadlessPlatform::FRAMES_PER_SECOND > MAX_FRAMES_PER_COMMAND)
            return usage;
        // Books the whole limit, since the real wait is not known yet: "until Playing" counts as
        // 3600 frames even if the state comes after 10.
        Plan(FramesFor(*seconds));
        return [this, state = *state, seconds = *seconds, name = args[0]] {
            if (RunUntil(state, seconds)) return Outcome::Continue();
            // Quitting is not a time-out. Continuing hands control to RunScriptText, which sees
            // the request and takes the quit path.
            if (m_Engine.quitRequested()) return Outcome::Continue();
            std::ostringstream message;
            message << "the game did not reach " << name << " within " << seconds << " s; it is "
                    << (GameManager::s_InstanceExists() ? GameStateName(GameManager::Instance()->state())
                                                        : std::string_view("still booting"));
            return Outcome::Stop(EXIT_TIMED_OUT, message.str());
        };
    });
    AddCommand("drop", [this](const Args& args) -> std::variant<Action, std::string> {
        // With a wrong number of arguments the three values stay empty and a single usage message
        // covers both mistakes.
        auto slot = args.size() == 3 ? ParseIndex(args[0], BlockSpawner::SLOT_COUNT) : std::nullopt;
        auto col = args.size() == 3 ? ParseIndex(args[1], GRID_SIZE) : std::nullopt;
        auto row = args.size() == 3 ? ParseIndex(args[2], GRID_SIZE) : std::nullopt;
        if (!slot || !col || !row)
            return WrongArgs("drop SLOT COL ROW") + " with SLOT 0 to 2 and COL, ROW 0 to 9";
        return [this, slot = *slot, col = *col, row = *row] {
            std::string error;
            if (!DropPiece(slot, col, row, error)) return Outcome::Stop(EXIT_USAGE, "drop: " + error);
            return Outcome::Continue();
        };
    });
}

// Cannot overflow: one line books at most 21,600,000 frames and ParseScript stops at the first
// line past the cap, so the total stays within twice that.
bool HeadlessDriver::Plan(long frames) {
    m_PlannedFrames += frames;
    return m_PlannedFrames <= MAX_FRAMES_PER_SCRIPT;
}

// Stops at the first bad line, leaving in lines the actions parsed before it, so the list is for
// use only after true. Blank and comment lines add no action but still count, which keeps the
// reported numbers equal to those in the user's editor.
bool HeadlessDriver::ParseScript(std::string_view text, std::vector<Line>& lines, std::string& error) {
    lines.clear();
    // The cap holds for one script, so a driver that runs several starts each from zero.
    m_PlannedFrames = 0;
    auto fail = [&](int number, const std::string& message) {
        error = "script line " + std::to_string(number) + ": " + Printable(message);
        return false;
    };
    if (text.size() > MAX_SCRIPT_BYTES) return fail(1, "the script is larger than 16 MiB");
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a newline leaves the text empty, which ends the loop. The carriage
        // return of a Windows line ending needs no care here, as Tokens treats it as white space.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto tokens = Tokens(line);
        if (tokens.empty()) continue;
        auto command = m_Commands.find(tokens[0]);
        if (command == m_Commands.end()) return fail(number, "unknown command '" + tokens[0] + "'");
        auto parsed = command->second(Args(tokens.begin() + 1, tokens.end()));
        if (auto* message = std::get_if<std::string>(&parsed)) return fail(number, *message);
        if (m_PlannedFrames > MAX_FRAMES_PER_SCRIPT)
            return fail(number, "the script would run past 100 hours of game time in all");
        lines.push_back({number, std::move(std::get<Action>(parsed))});
    }
    return true;
}

int HeadlessDriver::RunScript(std::istream& in) {
    // Read in blocks against the cap, so an endless stream without a newline cannot grow a line
    // without bound.
    std::string text;
    char buffer[64 * 1024];
    // The last, partly filled block makes read fail but still has a count, so it must be taken
    // too. 100,000 bytes arrive as 65,536 and then 34,464; the read after that counts 0 and ends
    // the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > MAX_SCRIPT_BYTES) {
            std::cerr << "tolm: the script is larger than 16 MiB\n";
            return EXIT_USAGE;
        }
    }
    return RunScriptText(text);
}

// Shared end of the stream and file paths. Actions run in order until one stops the run, and its
// exit code becomes the result; a message is shown only with a code other than EXIT_OK.
int HeadlessDriver::RunScriptText(std::string_view text) {
    std::vector<Line> lines;
    std::string error;
    if (!ParseScript(text, lines, error)) {
        std::cerr << "tolm: " << error << "\n";
        return EXIT_USAGE;
    }
    for (auto& line : lines) {
        Outcome outcome = line.action();
        if (outcome.stop) {
            if (outcome.exitCode != EXIT_OK && !outcome.message.empty())
                std::cerr << "tolm: script line " << line.number << ": " << Printable(outcome.message)
                          << "\n";
            return outcome.exitCode;
        }
        // The game itself asked to quit: leave as the window would.
        if (m_Engine.quitRequested()) {
            m_Engine.RunQuitPath();
            return EXIT_OK;
        }
    }
    return EXIT_OK;
}

int HeadlessDriver::RunScriptFile(const std::string& path) {
    if (path == "-") return RunScript(std::cin);
    // Only a regular file: a folder would read as an empty script, a device or FIFO without end.
    std::string text, error;
    const Files::ReadStatus status = SystemFiles().Read(path, MAX_SCRIPT_BYTES, text, error);
    if (status != Files::ReadStatus::Ok) {
        std::cerr << "tolm: cannot read the script " << Printable(path) << ": "
                  << Printable(status == Files::ReadStatus::Missing ? "no such file" : error) << "\n";
        return EXIT_USAGE;
    }
    return RunScriptText(text);
}

// The loop can end for three reasons, told apart afterwards: a quit request, a time-out after 3600
// frames, or a finished boot. The quit is tested first, so a game that leaves during its boot is
// not reported as timed out.
int HeadlessDriver::RunUntilBooted() {
    for (long i = 0; i < BOOT_TIMEOUT_FRAMES && !IsBootDone(m_Engine) && !m_Engine.quitRequested(); ++i)
        Step(1);
    // The game asked to leave (the caller reports why when it failed): leave as the window would.
    if (m_Engine.quitRequested()) {
        m_Engine.RunQuitPath();
        return EXIT_OK;
    }
    if (!IsBootDone(m_Engine)) {
        std::cerr << "tolm: the game did not finish booting within 60 s\n";
        return EXIT_TIMED_OUT;
    }
    Step(FRAMES_AFTER_BOOT);
    return EXIT_OK;
}

}  // namespace Tolm
