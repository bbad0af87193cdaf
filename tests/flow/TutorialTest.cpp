// A new player's first start: the five prepared steps, what each drop does to them, what is
// logged and saved, and how the tutorial ends in a normal game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "flow/TutorialController.h"
#include "pieces/Block.h"
#include "pieces/PlayerInput.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "ui/CanvasResize.h"
#include "support/GameFixture.h"

namespace Tolm::Testing {
namespace {

using Json = nlohmann::ordered_json;

// Where each shipped step's piece (in the middle slot) goes: its first square's cell.
constexpr GridCoordinate SHIPPED_DROPS[] = {{4, 4}, {7, 1}, {2, 9}, {8, 0}, {3, 1}};

// Events() keeps only these names, so anything else the game logs cannot disturb the exact lists
// the tests compare.
const std::set<std::string> TUTORIAL_EVENTS = {"start_tutorial",   "tut_step1_start",  "tut_step1_finish",
                                               "tut_step2_start",  "tut_step2_finish", "tut_step3_start",
                                               "tut_step3_finish", "finish_tutorial",  "first_play_game"};

// Builds a step whose first slot is empty (numberId -1) and whose piece is in slot 1, the one the
// tests drag with Drop(1, ...). `board` and `targets` are lists of cell objects without their
// brackets; an empty `board` gives an empty grid. `shape` becomes the numberId and `angle` the
// blockAngle.
std::string StepFile(const std::string& board, int shape, int angle, const std::string& targets,
                     bool shouldUpdateBoard) {
    return R"({"shouldUpdateBoard":)" + std::string(shouldUpdateBoard ? "true" : "false") +
           R"(,"board":{"grid":[)" + board +
           R"(]},"blocks":{"blocks":[{"id":"","numberId":-1,"blockAngle":0,"type":-1},{"id":"","blockAngle":)" +
           std::to_string(angle) + R"(,"type":3,"numberId":)" + std::to_string(shape) +
           R"(}]},"targetPositions":[)" + targets + "]}";
}

class TutorialTest : public GameTest {
protected:
    TutorialTest() : GameTest(FirstStart::NewPlayer) {}

    // The tutorial's events of this run, in order.
    std::vector<std::string> Events() {
        std::vector<std::string> names;
        for (const std::string& line : Services().analytics().lines()) {
            // A line without an "event" key reads as an empty name, which is not in the set and so
            // is passed over.
            const std::string name = Json::parse(line).value("event", "");
            if (TUTORIAL_EVENTS.count(name)) names.push_back(name);
        }
        return names;
    }
    std::set<std::pair<int, int>> Suggested() {
        std::set<std::pair<int, int>> cells;
        // The loop walks references into the dump, so the dump is held in a local until the loop
        // is done.
        const Json state = Dump();
        for (const Json& cell : state["suggested"])
            cells.insert({cell["coordX"].get<int>(), cell["coordY"].get<int>()});
        return cells;
    }
    // Reads the step in play through an unchecked pointer, so call it only while the tutorial is
    // running. Both this and Suggested() return sets, so the order of the cells does not matter
    // when they are compared.
    std::set<std::pair<int, int>> Targets() {
        std::set<std::pair<int, int>> cells;
        for (GridCoordinate target : Game().currentTutorialData()->targetPositions)
            cells.insert({target.x, target.y});
        return cells;
    }
    TutorialController& Tutorial() { return *Game().tutorial(); }
    // Plays the shipped step `step` (from 0) as a player would and waits for the next one.
    void PlayStep(int step) {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers that
        // depend on the step having been played check the state themselves afterwards.
        ASSERT_TRUE(Drop(1, SHIPPED_DROPS[step].x, SHIPPED_DROPS[step].y)) << "step " << step + 1;
        Seconds(2);
    }
    // Restarts on assets whose steps are these texts, for a player who has not finished the tutorial.
    void StartWithSteps(const std::vector<std::string>& steps) {
        std::map<std::string, std::optional<std::string>> files;
        // All five file names are given, with nullopt for those past the end of `steps`. Without
        // that the shipped steps would follow the test's own, and a tutorial of one good step
        // would not end after one drop.
        for (size_t i = 0; i < 5; ++i)
            files["Board_Tutorial_" + std::to_string(i + 1) + ".json"] =
                i < steps.size() ? std::optional<std::string>(steps[i]) : std::nullopt;
        // The assets are replaced before the restart because the new run has to read its steps
        // from them.
        SetAssets(AssetsWith(files));
        Restart();
        ASSERT_TRUE(Until(GameState::Playing));
    }
};

TEST_F(TutorialTest, FiveStepsLogTheirEventsAndEndInANormalGameThatIsSaved) {
    EXPECT_EQ(Events(), (std::vector<std::string>{"start_tutorial", "tut_step1_start"}));
    EXPECT_TRUE(Dump()["tutorial"]);
    // What each drop adds to the log. The five step files make up three logged steps: the third
    // starts after the second drop and finishes with the fifth, so the third and fourth drops log
    // nothing.
    const std::vector<std::vector<std::string>> afterStep = {
        {"tut_step1_finish", "tut_step2_start"},
        {"tut_step2_finish", "tut_step3_start"},
        {},
        {},
        {"tut_step3_finish", "finish_tutorial", "first_play_game"}};
    for (int step = 0; step < 5; ++step) {
        ASSERT_TRUE(Dump()["tutorial"]) << "step " << step + 1;
        EXPECT_EQ(Suggested(), Targets()) << "the dump marks the step's targets";
        // Events() returns the whole run's list, so its length before the drop marks where this
        // step's own events begin.
        const size_t before = Events().size();
        PlayStep(step);
        const std::vector<std::string> all = Events();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), afterStep[size_t(step)])
            << "after step " << step + 1;
        // The last step is left out because its drop ends the tutorial, and the game then deals
        // its first tray, checked below.
        if (step < 4) {
            EXPECT_EQ(Dump()["spawnedCount"], 0) << "no tray is dealt while steps remain";
        }
    }

    const Json after = Dump();
    EXPECT_FALSE(after["tutorial"]);
    EXPECT_FALSE(Tutorial().isShown());
    EXPECT_EQ(StoredInt(Consts::PREFS_SHOWN_TUTORIAL), 1);
    EXPECT_EQ(after["spawnedCount"], 1) << "the game's first tray";
    for (const Json& slot : after["tray"]) EXPECT_FALSE(slot.is_null()) << after.dump();
    EXPECT_EQ(after["placedBlockCount"], 5);
    EXPECT_GT(after["grid"].size(), 10u) << "a board worth playing on";

    // The focus is taken away before the restart: the board must be in the store by then, since
    // the next start has to bring back the same grid, tray and score from it.
    Focus(false);
    EXPECT_NE(StoredText(Consts::PREFS_BOARD_SAVED_DATA), "");
    Restart();
    const Json back = Dump();
    EXPECT_FALSE(back["tutorial"]);
    EXPECT_EQ(back["grid"], after["grid"]);
    EXPECT_EQ(back["tray"], after["tray"]);
    EXPECT_EQ(back["score"], after["score"]) << "the tutorial's points stay with the game";
}

TEST_F(TutorialTest, OnlyADropOnTheTargetsIsTakenAndAdvancesTheStep) {
    // One cell to the left: the square fits there, but it is not the frame.
    ASSERT_TRUE(Drop(1, 3, 4));
    Seconds(1);
    // Drop() returned true although the game refused the piece, so its result speaks only for the
    // gesture. Whether the piece was taken has to be read from the game.
    EXPECT_EQ(Dump()["placedBlockCount"], 0);
    EXPECT_TRUE(Dump()["grid"].empty());
    // The count leaves out the step in play: with five steps it is 4 on the first and 3 on the
    // second.
    EXPECT_EQ(Game().tutorial()->tutorialLeftCount(), 4) << "still the first step";
    EXPECT_EQ(Suggested(), Targets());
    EXPECT_TRUE(Tutorial().isHandShown()) << "the hand shows the way again";

    // Drag() leaves the finger down and returns where it is, so the held state can be looked at
    // before Up() ends the gesture at the same point.
    const Vector2 finger = Drag(1, 4, 4);
    EXPECT_FALSE(Tutorial().isHandShown()) << "no hand while the piece is held";
    Up(finger);
    EXPECT_FALSE(Tutorial().isShown()) << "the overlay goes while the piece is placed";
    Seconds(2);
    EXPECT_EQ(Dump()["placedBlockCount"], 1);
    EXPECT_EQ(Tutorial().tutorialLeftCount(), 3);
    EXPECT_TRUE(Tutorial().isShown());
    EXPECT_EQ(Suggested(), (std::set<std::pair<int, int>>{{7, 1}, {8, 1}, {9, 1}}));
    // (4, 4) belonged to the first step and (8, 1) is a target of the second. Together they show
    // that the raised drawing order moves on with the step and does not pile up.
    EXPECT_EQ(TheBoard().GetElement(4, 4)->backgroundRenderer()->sortingOrder(),
              GridElement::NORMAL_BACKGROUND_ORDER)
        << "the placed step's cells are lowered again";
    EXPECT_EQ(TheBoard().GetElement(8, 1)->foregroundRenderer()->sortingOrder(),
              GridElement::TUTORIAL_FOREGROUND_ORDER);
}

// Each case starts the same good drag to (4, 4) and spoils only its end. They run one after
// another in the same game, so a case that changed anything would also upset the ones after it.
TEST_F(TutorialTest, AFlickALostTouchAndALostFocusLeaveTheStepAsItWas) {
    const float cell = PixelsPerUnit();
    const struct {
        const char* what;
        std::function<void(Vector2)> end;
    } cases[] = {
        {"flick",
         [&](Vector2 finger) {
             // Screen y grows downwards: the finger moves 1.5 cells down and is let go 3 cells
             // down, with no move reported in between.
             Move({finger.x, finger.y + 1.5f * cell});
             Up({finger.x, finger.y + 3 * cell});
         }},
        {"lost touch",
         [&](Vector2 finger) {
             // The finger is lifted while touch is off. Touch comes back on afterwards, so that
             // the state can equal the one before the drag.
             Game().input()->EnableTouch(false);
             Up(finger);
             Game().input()->EnableTouch(true);
         }},
        {"focus lost and back",
         [&](Vector2 finger) {
             // The focus goes and returns with the finger still down, so the late Up() must not
             // place the piece.
             Focus(false);
             Focus(true);
             Up(finger);
         }},
    };
    Json was = Dump();
    // The frame number grows by itself. With it removed from both dumps, everything else in them
    // has to be equal.
    was.erase("frame");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.end(Drag(1, 4, 4));
        Seconds(1);
        Json now = Dump();
        now.erase("frame");
        EXPECT_EQ(now, was);
        EXPECT_TRUE(Tutorial().isShown());
        EXPECT_TRUE(Tutorial().isHandShown());
    }
}

TEST_F(TutorialTest, AStepThatKeepsTheBoardKeepsTheLinesThePreviousStepCleared) {
    // Step 1 fills row 0 but for its last cell and leaves one cell above; step 2 keeps the board,
    // though its file lists a cell of its own.
    std::string row;
    // Each cell ends in a comma, so the cell above the row can be appended directly. The loop
    // stops at x = 8, leaving (9, 0) as the gap that the first drop fills to complete the row.
    for (int x = 0; x < 9; ++x) row += R"({"coordX":)" + std::to_string(x) + R"(,"coordY":0,"type":2},)";
    const std::string first =
        StepFile(row + R"({"coordX":0,"coordY":5,"type":4})", 1, 0, R"({"coordX":9,"coordY":0})", true);
    const std::string second =
        StepFile(R"({"coordX":5,"coordY":5,"type":4})", 1, 0, R"({"coordX":9,"coordY":9})", false);
    StartWithSteps({first, second});
    ASSERT_TRUE(Drop(1, 9, 0));
    Seconds(2);
    ASSERT_TRUE(Dump()["tutorial"]);
    // BoardRows() lists the top row first, so the cell at y = 5 is in the string at index 9 - 5 =
    // 4. Its digit is the type given in the first file.
    EXPECT_EQ(BoardRows(), (std::vector<std::string>{"..........", "..........", "..........", "..........",
                                                     "4.........", "..........", "..........", "..........",
                                                     "..........", ".........."}))
        << "row 0 stays cleared and the second file's cell is not loaded";
}

TEST_F(TutorialTest, TwoNeighbouringTargetsInARowGiveATwoByOneFrame) {
    StartWithSteps({StepFile("", 3, 0, R"({"coordX":3,"coordY":2},{"coordX":4,"coordY":2})", true)});
    // The rectangle's x and y are its centre, not a corner, in units from the middle of the board.
    // Cells 3 and 4 of row 2 have their centres at -1.5 and -0.5 across and -2.5 up, which gives
    // (-1, -2.5).
    const Rect rect = Game().GetTutorialTargetUnitRect();
    EXPECT_FLOAT_EQ(rect.x, -1.0f);
    EXPECT_FLOAT_EQ(rect.y, -2.5f);
    EXPECT_FLOAT_EQ(rect.width, 2);
    EXPECT_FLOAT_EQ(rect.height, 1);
    const float pixelsPerUnit = Camera::main()->pixelsPerUnit();
    EXPECT_NEAR(Game().UnitToPixel(1), pixelsPerUnit, 1e-3);
    EXPECT_NEAR(Tutorial().highlightSize().x, 2 * pixelsPerUnit, 1e-3);
    EXPECT_NEAR(Tutorial().highlightSize().y, pixelsPerUnit, 1e-3);
    // The midpoint of the two cells as they stand in the scene. It checks the frame against the
    // real board and not against the rectangle it was computed from.
    const Vector2 cells = (TheBoard().GetElement(3, 2)->gameObject().position().xy() +
                           TheBoard().GetElement(4, 2)->gameObject().position().xy()) *
                          0.5f;
    const Vector3 frame =
        Game().tutorial()->gameObject().Find("TutorialDimming/TutorialHighlight")->position();
    EXPECT_NEAR(frame.x, cells.x, 1e-3);
    EXPECT_NEAR(frame.y, cells.y, 1e-3);
}

// The step's line is read beside the cells and the piece: it covers neither, stays clear of the
// insets, and sits where it always did (just below the cells) wherever it fits there.
TEST_F(TutorialTest, TheLineCoversNeitherTheCellsNorThePieceInEverySafeAreaAndAspect) {
    const struct {
        const char* what;
        int height;  // of the 720-wide screen
        float top, bottom, side;
    } cases[] = {
        {"9:16", 1280, 0, 0, 0},
        {"9:16, a middle top inset", 1280, 80, 0, 0},
        {"9:16, the largest top inset", 1280, 160, 0, 0},
        {"9:16, the largest bottom inset", 1280, 0, 120, 0},
        {"9:16, both largest", 1280, 160, 120, 0},
        {"9:16, side insets and a notch", 1280, 120, 40, 60},
        {"3:4", 960, 0, 0, 0},
        {"3:4, the largest top inset", 960, 160, 0, 0},
        {"3:4, both largest", 960, 160, 120, 0},
        {"9:20", 1600, 0, 0, 0},
        {"9:20, both largest", 1600, 160, 120, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetScreenHeight(c.height);
        // The safe area is measured from the bottom left corner. Insets of 160 above and 120 below
        // on a height of 1280 give y = 120 and a height of 1000.
        SetSafeArea({c.side, c.bottom, 720 - 2 * c.side, float(c.height) - c.top - c.bottom});
        Restart();
        ASSERT_TRUE(Until(GameState::Playing));
        // Measured again in each case, after the restart on the new screen.
        const float unit = PixelsPerUnit();
        // Screen pixels from the top; a bottom inset raises the safe area's top edge with it.
        const float raise = c.bottom > 0 ? CanvasResize::BOTTOM_INSET_EXTRA : 0;
        const float safeTop = c.top - raise, safeBottom = float(c.height) - c.bottom - raise;
        for (int step = 0; step < 5; ++step) {
            SCOPED_TRACE("step " + std::to_string(step + 1));
            Seconds(1);  // the piece has slid into its slot
            const Text* line = Tutorial().messageText();
            ASSERT_TRUE(line && line->gameObject().activeInHierarchy());
            // From here on y is in pixels from the top, so a smaller value is higher up. Half the
            // font size stands for half the height of the single line.
            const float y = OnScreen(line->gameObject().position()).y, half = line->fontSize() / 2;
            // CellOnScreen() gives a cell's centre, so half a unit more reaches the outer edge of
            // the top and bottom rows.
            const float cellsTop = CellOnScreen(0, GRID_SIZE - 1).y - unit / 2;
            const float cellsBottom = CellOnScreen(0, 0).y + unit / 2;
            EXPECT_TRUE(y + half <= cellsTop || y - half >= cellsBottom)
                << "the line at " << y << " covers the cells " << cellsTop << " to " << cellsBottom;
            // Starts at infinity so that the first square sets it. It ends as the upper edge of
            // the highest square of the piece.
            float piecesTop = std::numeric_limits<float>::infinity();
            const Block* piece = SlotPiece(1);
            ASSERT_TRUE(piece);
            for (const GameObject* square : piece->elements()) {
                const float at = OnScreen(square->position()).y;
                // lossyScale includes the scale of the parents, so the square is measured at the
                // size it has in the tray and not at its size on the board.
                const float squareHalf = square->lossyScale().y * BLOCK_SIZE / 2 * unit;
                piecesTop = std::min(piecesTop, at - squareHalf);
                EXPECT_TRUE(y + half <= at - squareHalf || y - half >= at + squareHalf)
                    << "the line at " << y << " covers a square at " << at;
            }
            EXPECT_GE(y - half, safeTop) << "under the top inset";
            EXPECT_LE(y + half, safeBottom) << "under the bottom inset";
            const float below = cellsBottom + TutorialController::TEXT_BELOW_CELLS * unit;
            // The usual place is demanded only when the line's lower edge would clear both the
            // piece and the bottom inset there. Otherwise the line may be anywhere that passes the
            // checks above.
            if (below + half <= std::min(piecesTop, safeBottom)) {
                EXPECT_NEAR(y, below, 0.01f) << "it fits below the cells, where it has always been";
            }
            PlayStep(step);
        }
        ASSERT_FALSE(Dump()["tutorial"]) << "the five steps were played";
        // Finishing the tutorial stored 1 here. Without putting it back to 0, the next case's
        // restart would go straight to a normal game and have no line to measure.
        Store(Consts::PREFS_SHOWN_TUTORIAL, 0);
    }
}

TEST_F(TutorialTest, BadAndUnplayableStepsAreSkippedWithALogLine) {
    const std::string good = StepFile("", 1, 0, R"({"coordX":0,"coordY":0})", true);
    // A bad file, then a line of two for a single target: neither can be played.
    StartWithSteps(
        {"{\"targetPositions\":[]}", StepFile("", 3, 0, R"({"coordX":5,"coordY":5})", true), good});
    // Nothing has been dropped yet, so the first two steps were passed over at the start and the
    // third is the one shown.
    EXPECT_EQ(Suggested(), (std::set<std::pair<int, int>>{{0, 0}}));
    ASSERT_TRUE(Drop(1, 0, 0));
    Seconds(2);
    // The fourth and fifth files are absent, so the single good drop ends the tutorial and marks
    // it as shown, just as playing all five does.
    EXPECT_FALSE(Dump()["tutorial"]);
    EXPECT_EQ(StoredInt(Consts::PREFS_SHOWN_TUTORIAL), 1);
}

TEST_F(TutorialTest, AnAppClosedMidTutorialStartsItAgainFromTheFirstStep) {
    PlayStep(0);
    ASSERT_EQ(Tutorial().tutorialLeftCount(), 3);
    Focus(false);
    Restart();
    ASSERT_TRUE(Until(GameState::Playing));
    EXPECT_TRUE(Dump()["tutorial"]);
    EXPECT_EQ(Tutorial().tutorialLeftCount(), 4);
    EXPECT_TRUE(Dump()["grid"].empty()) << "the saved board is not loaded";
    // The middle slot holds the first step's piece again, not the second step's.
    EXPECT_EQ(Dump()["tray"][1]["numberId"], 6);
    // The exact list also shows that the log covers the new run only: the events of the step
    // played before the restart are not in it.
    EXPECT_EQ(Events(), (std::vector<std::string>{"start_tutorial", "tut_step1_start"}));
}

TEST_F(TutorialTest, ThePausePopupCannotStartANewGameAndTouchComesBack) {
    // Taken before the popup is opened, so the check below can tell whether the replay button
    // changed it.
    const GridElementSettingVer artSet = Game().gridElementSettingVer();
    ASSERT_TRUE(Tap("PauseButton"));
    Seconds(1);
    ASSERT_TRUE(Tap("PauseReplay2Button"));
    Seconds(1);
    EXPECT_EQ(Game().state(), GameState::Playing);
    EXPECT_TRUE(Dump()["tutorial"]);
    EXPECT_EQ(Game().gridElementSettingVer(), artSet);
    // The popup may or may not still be open after the replay tap, and both are accepted. While
    // touch is off, the resume button has to be there to give it back.
    if (!Game().input()->canTouch()) {
        ASSERT_TRUE(Tap("PauseResumeButton"));
        Seconds(1);
    }
    EXPECT_TRUE(Game().input()->canTouch());
    ASSERT_TRUE(Drop(1, 4, 4));
    Seconds(2);
    EXPECT_EQ(Dump()["placedBlockCount"], 1);
}

// The remote configuration turns the tutorial off for the first start.
class TutorialOffTest : public GameTest {
protected:
    // The assets are changed in the constructor, which gtest runs before SetUp().
    TutorialOffTest() : GameTest(FirstStart::NewPlayer) {
        std::string config = ReadText(SourcePath("assets/remote_config.json"));
        const std::string on = R"("show_tutorial": {
      "defaultValue": {
        "value": "1")";
        const size_t at = config.find(on);
        // `on` ends in 1 and a closing quote, so its size less 2 is the position of the 1. The
        // match depends on the file's exact line breaks and spaces. If it fails, the file is used
        // unchanged and the first ASSERT of the test reports it.
        if (at != std::string::npos) config.replace(at + on.size() - 2, 1, "0");
        SetAssets(AssetsWith({{"remote_config.json", config}}));
    }
    static std::string ReadText(const std::string& path);
};

// A file that cannot be opened gives an empty string. Binary mode keeps the line breaks as they
// are in the file, which the search for the multi-line text relies on.
std::string TutorialOffTest::ReadText(const std::string& path) {
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        // Appends only the n bytes just read, since the last pass seldom fills the buffer. A count
        // of 0 ends the loop, at the end of the file or on a read error.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

TEST_F(TutorialOffTest, TheFirstStartLogsOnlyFirstPlayGameAndDealsAGame) {
    // An ASSERT, because the checks below mean nothing if the tutorial was not really turned off.
    ASSERT_EQ(StoredInt(Consts::PREFS_CAN_SHOW_TUTORIAL), 0) << "the remote value reached the store";
    std::vector<std::string> names;
    for (const std::string& line : Services().analytics().lines()) {
        const std::string name = Json::parse(line).value("event", "");
        if (TUTORIAL_EVENTS.count(name)) names.push_back(name);
    }
    EXPECT_EQ(names, std::vector<std::string>{"first_play_game"});
    const Json state = Dump();
    EXPECT_FALSE(state["tutorial"]);
    EXPECT_EQ(state["spawnedCount"], 1);
    for (const Json& slot : state["tray"]) EXPECT_FALSE(slot.is_null());
    // The first start marks the tutorial as shown even though none was played.
    EXPECT_EQ(StoredInt(Consts::PREFS_SHOWN_TUTORIAL), 1);
}

}  // namespace
}  // namespace Tolm::Testing
