// Runs `tolm --headless`: a script of touches and commands, one frame at a time on the virtual
// clock. Commands live in a table so each subsystem can add its own.
#pragma once
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Math.h"
#include "core/GameTypes.h"

namespace Tolm {

class Engine;
class HeadlessPlatform;

struct DriverOptions {
    std::string fontPath;
    std::string boldFontPath;
};

class HeadlessDriver {
public:
    // What running one command leads to: go on, or stop the run with an exit code.
    struct Outcome {
        bool stop = false;
        int exitCode = 0;
        std::string message;  // printed as "script line N: message" when the code is not 0
        static Outcome Continue() { return {}; }
        static Outcome Stop(int code, std::string message = {}) { return {true, code, std::move(message)}; }
    };
    using Args = std::vector<std::string>;
    using Action = std::function<Outcome()>;
    // Checks a line's arguments before anything runs: the action, or what is wrong with them.
    using Parser = std::function<std::variant<Action, std::string>(const Args& args)>;

    static constexpr long BOOT_TIMEOUT_FRAMES = 60L * 60;
    static constexpr long FRAMES_AFTER_BOOT = 10;

    HeadlessDriver(Engine& engine, HeadlessPlatform& platform, DriverOptions options);

    void AddCommand(std::string name, Parser parser);

    // The whole script is checked first, so a bad line stops the run before any frame.
    int RunScript(std::istream& in);
    int RunScriptFile(const std::string& path);  // "-": standard input
    // The checking half of RunScript: the actions of every command line, or false with the
    // message ("script line N: ...") of the first bad one.
    struct Line {
        int number;
        Action action;
    };
    bool ParseScript(std::string_view text, std::vector<Line>& lines, std::string& error);
    int RunScriptText(std::string_view text);
    // Without a script: until the boot has finished, and a few frames more.
    int RunUntilBooted();

    void Step(long frames = 1);
    // Script coordinates are screen pixels from the top left; the engine's are from the bottom left.
    Vector2 ToEngine(float x, float y) const;
    // Screen pixels from the top left for a world point, as script lines give them.
    Vector2 ToScript(Vector3 world) const;
    bool WriteDump(const std::string& path, std::string& error) const;

    // One finger in script coordinates; one frame each, as the script lines.
    void Down(Vector2 at);
    void Move(Vector2 at);
    void Up(Vector2 at);
    // Presses the active UI control on the object of that name; one frame.
    bool Tap(const std::string& name, std::string& error);
    // Taps the text field on the object of that name and replaces its text, as a player who
    // selects all and types; one frame.
    bool Type(const std::string& name, const std::string& text, std::string& error);
    // Advances until the game is in `state`: false when `seconds` pass first.
    bool RunUntil(GameState state, double seconds);
    // Presses on a tray slot (0, 1, 2), drags its piece so that its first square lies over cell
    // (col, row) and holds still for 0.3 s. The finger stays down at the returned position.
    std::optional<Vector2> DragPiece(int slot, int col, int row, std::string& error);
    // DragPiece, then the finger goes up there: the game takes or refuses the drop.
    bool DropPiece(int slot, int col, int row, std::string& error);
    bool WriteShot(const std::string& path, std::string& error) const;

    Engine& engine() { return m_Engine; }
    HeadlessPlatform& platform() { return m_Platform; }

private:
    void AddBuiltInCommands();
    void AddGameCommands();
    // Moves the finger in small steps until it reaches `goal`, asked again from the finger's
    // position after every step.
    Vector2 DragFinger(Vector2 finger, const std::function<Vector2(Vector2)>& goal);

    Engine& m_Engine;
    HeadlessPlatform& m_Platform;
    DriverOptions m_Options;
    // Counts the frames the lines checked so far may run; false once past the script's cap.
    bool Plan(long frames);

    std::map<std::string, Parser, std::less<>> m_Commands;
    long m_PlannedFrames = 0;
};

}  // namespace Tolm
