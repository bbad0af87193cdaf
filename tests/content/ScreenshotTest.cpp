// The screens of the docs, shot by the game binary's headless driver: the start, a piece dragged
// over a mid-game board, the pause popup, the menu, and the game over with a new best. The PNGs
// are also left in the build folder's "screenshots" for docs/screenshots.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "app/RunTolm.h"
#include "support/BoardPicture.h"
#include "support/EngineFixture.h"

namespace Tolm::Testing {
namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    int Count(int r, int g, int b, int tolerance, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        int count = 0;
        for (int y = y0; y < (y1 < 0 ? height : y1); ++y)
            for (int x = x0; x < (x1 < 0 ? width : x1); ++x) {
                const uint8_t* p = At(x, y);
                count += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                         std::abs(p[2] - b) <= tolerance;
            }
        return count;
    }
    double Brightness(int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) sum += At(x, y)[0] + At(x, y)[1] + At(x, y)[2];
        return sum / (3.0 * (x1 - x0) * (y1 - y0));
    }
};

Picture Load(const std::string& path) {
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (!data) return picture;
    picture.rgba.assign(data, data + size_t(picture.width) * size_t(picture.height) * 4);
    stbi_image_free(data);
    return picture;
}

std::string BoardText(const std::vector<std::string>& rows) {
    return WriteBoardDocument(DocumentOf(BoardFromRows(rows)));
}

struct Slot {
    int shape, angle, type;
};

std::string TrayText(const std::vector<Slot>& slots) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (const Slot& s : slots)
        blocks.push_back({{"id", ""}, {"blockAngle", s.angle}, {"type", s.type}, {"numberId", s.shape}});
    return nlohmann::ordered_json{{"blocks", blocks}, {"spawnedCount", 12}}.dump();
}

// A game saved by an earlier run, past the tutorial.
void WriteSavedGame(const std::string& dataDir, const std::vector<std::string>& board,
                    const std::vector<Slot>& tray, int lastScore, int highScore) {
    std::filesystem::create_directories(dataDir);
    const nlohmann::ordered_json prefs{
        {"version", 1},
        {"int",
         {{"prefs_last_score", lastScore},
          {"prefs_high_score", highScore},
          {"prefs_shown_tutorial", 1},
          {"prefs_opened_game_time", 5},
          {"prefs_losed_game_time", 3}}},
        {"float", nlohmann::ordered_json::object()},
        {"string",
         {{"prefs_board_saved_data", BoardText(board)}, {"prefs_block_saved_data", TrayText(tray)}}}};
    WriteFile(dataDir + "/prefs.json", prefs.dump());
}

class ScreenshotTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }

    // Runs the script over the data folder; the shots it names are kept for the docs as well.
    void Shoot(const std::string& dataDir, const std::string& script, const std::vector<std::string>& shots,
               const std::string& aspect = "9:16") {
        const std::string scriptPath = Path("script-" + shots.front() + ".txt");
        std::string text = script;
        for (const std::string& shot : shots) {
            const std::string marker = "SHOT(" + shot + ")";
            text.replace(text.find(marker), marker.size(), "shot " + Path(shot));
        }
        WriteFile(scriptPath, text);
        const ProcessResult run =
            RunTolm({"--headless", "--data-dir", dataDir, "--assets", SourcePath("assets"), "--seed", "7",
                     "--ads", "off", "--aspect", aspect, "--script", scriptPath});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::filesystem::path docs = std::filesystem::path(TOLM_BINARY).parent_path() / "screenshots";
        std::error_code ignored;
        std::filesystem::create_directories(docs, ignored);
        for (const std::string& shot : shots)
            std::filesystem::copy_file(Path(shot), docs / shot,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
    }
    Picture Shot(const std::string& name, int height = 1280) {
        Picture picture = Load(Path(name));
        EXPECT_EQ(picture.width, 720) << name;
        EXPECT_EQ(picture.height, height) << name;
        return picture;
    }

    TempDir dir;
};

TEST_F(ScreenshotTest, StartDragPauseMenuGameOverWithANewBestAndTuning) {
    StartPastTheTutorial(Path("fresh"));
    Shoot(Path("fresh"), "until Playing\nframes 30\nSHOT(start.png)\n", {"start.png"});

    WriteSavedGame(Path("mid"),
                   {"..........", "..........", "..........", "......22..", ".....222..", "..1..6633.",
                    ".11..6633.", "4441.88555", "44.1788.55", "33.17777.5"},
                   {{2, 0, 5}, {4, 90, 8}, {6, 0, 1}}, 340, 1280);
    // The vertical three-square piece held over the hole of the third row from the bottom.
    Shoot(Path("mid"),
          "until Playing\nframes 30\nSHOT(board.png)\n"
          "down 360 1079\nmove 355 1000\nmove 350 900\nmove 345 820\nmove 340 800\nframes 20\n"
          "SHOT(mid-game.png)\nup 340 800\nframes 60\ndump " +
              Path("dropped.json") +
              "\n"
              "tap PauseButton\nframes 46\nSHOT(pause.png)\ntap PauseMenuButton\nframes 40\nSHOT(menu.png)\n",
          {"board.png", "mid-game.png", "pause.png", "menu.png"});

    // One square fits, fills the bottom row and beats the best; then nothing else fits.
    WriteSavedGame(Path("over"),
                   {"1234.67812", "23.5678.12", "3456.81.23", ".567181234", "56.8123.56", "6781234.6.",
                    "7812345.78", "8.23456.81", "12345.7812", "234567812."},
                   {{1, 0, 3}, {10, 90, 5}, {11, 0, 2}}, 2460, 2450);
    Shoot(Path("over"), "until Playing\nframes 20\ndrop 0 9 0\nuntil Lose 10\nwait 10\nSHOT(game-over.png)\n",
          {"game-over.png"});

    // The tuning panel over the game, a value typed into its placed-speed field.
    StartPastTheTutorial(Path("tuning"));
    Shoot(Path("tuning"),
          "until Playing\nframes 20\ntap TuningButton\ntype BlockPlacedMovingSpeedField 4.5\nframes 2\n"
          "SHOT(tuning.png)\n",
          {"tuning.png"});

    // The held piece's picture is true: the drop clears the row it colours (3 squares + 10).
    const auto dropped = nlohmann::json::parse(ReadFile(Path("dropped.json")), nullptr, false);
    EXPECT_EQ(dropped.value("score", 0), 340 + 3 + 10);

    const Picture start = Shot("start.png");
    const Picture board = Shot("board.png");
    const Picture drag = Shot("mid-game.png");
    const Picture pause = Shot("pause.png");
    const Picture menu = Shot("menu.png");
    const Picture over = Shot("game-over.png");
    const Picture tuning = Shot("tuning.png");
    if (HasFailure()) return;

    // The loading screen has gone: the empty cells of the board show.
    EXPECT_GT(start.Count(44, 52, 80, 3), 40000);
    // The held piece and its preview change the board.
    int changed = 0;
    for (int y = 230; y < 870; ++y)
        for (int x = 40; x < 680; ++x) changed += drag.At(x, y)[0] != board.At(x, y)[0];
    EXPECT_GT(changed, 10000);
    // The popup's shadow dims what lies outside its panel; the panel shows its title colours.
    EXPECT_LT(pause.Brightness(0, 1150, 720, 1280), board.Brightness(0, 1150, 720, 1280) * 0.5);
    EXPECT_GT(pause.Count(46, 196, 96, 8), 20000) << "the resume control";
    // The menu's board, art-set and sound controls.
    EXPECT_GT(menu.Count(52, 62, 98, 3), 80000);
    // The new-best badge and the best score in gold.
    EXPECT_GT(over.Count(251, 188, 5, 10, 0, 200, 720, 900), 15000);
    // Ten fields in the control colour, the one being typed into marked.
    EXPECT_GT(tuning.Count(52, 62, 98, 3, 400, 150, 700, 760), 90000);
    EXPECT_GT(tuning.Count(70, 92, 150, 3, 400, 150, 700, 760), 8000);
}

// The first start's first step on a phone of each shape: everything but the frame around the
// target cells and the piece in the tray is dimmed, and the hand points the way.
TEST_F(ScreenshotTest, TheTutorialDimsAllButTheFrameAndThePiece) {
    struct Screen {
        const char* aspect;
        int height;
        const char* name;
    };
    const Screen screens[] = {{"9:16", 1280, "tutorial.png"}, {"9:20", 1600, "tutorial-9x20.png"}};
    StartPastTheTutorial(Path("past"));
    Shoot(Path("past"), "until Playing\nframes 30\nSHOT(plain.png)\n", {"plain.png"});
    const Picture plain = Shot("plain.png");
    for (const Screen& screen : screens) {
        Shoot(Path(std::string("first-") + screen.aspect),
              "until Playing\nwait 0.95\nSHOT(" + std::string(screen.name) + ")\n", {screen.name},
              screen.aspect);
        const Picture step = Shot(screen.name, screen.height);
        if (HasFailure()) return;
        // The frame in its gold, around the four middle cells.
        EXPECT_GT(step.Count(255, 214, 92, 12), 1500) << screen.name;
        // The tray piece (yellow) keeps its colours.
        EXPECT_GT(step.Count(251, 188, 5, 40, 0, step.height - 400, 720, step.height), 600) << screen.name;
        if (screen.height != plain.height) continue;
        // The header and the board's cells away from the frame are dimmed.
        EXPECT_LT(step.Brightness(0, 0, 720, 220), plain.Brightness(0, 0, 720, 220) * 0.5) << "header";
        EXPECT_LT(step.Brightness(50, 240, 250, 440), plain.Brightness(50, 240, 250, 440) * 0.5) << "cells";
    }
}

}  // namespace
}  // namespace Tolm::Testing
