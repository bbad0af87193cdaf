// The whole game headless: the real scenes on the virtual clock over a temporary data folder,
// played through touches as a player would, with pictures of the board and tray for set-up.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HeadlessGame.h"
#include "core/GridTypes.h"
#include "engine/Math.h"
#include "core/GameTypes.h"
#include "support/EngineFixture.h"

namespace Tolm {
class Block;
class BlockSpawner;
class Board;
class Engine;
class GameManager;
class HeadlessDriver;
class HeadlessPlatform;
class StandInServices;
}  // namespace Tolm

namespace Tolm::Testing {

// The app's headless start-up over a data folder, with stand-ins that fetch no remote
// configuration and write no records: the scenes alone.
GameSetup BareSetup(const std::string& dataDir);

// A tray piece by shape id (the catalogue's numbering, from 1), angle and colour.
struct Piece {
    int shapeId = 1;
    BlockAngle angle = BlockAngle::ANGLE_0;
    GridElementType colour = GridElementType::Blue;
};

template <class Key>
concept TableKey = requires(const Key& key) {
    std::string_view(key.key);
};

class GameTest : public ::testing::Test {
protected:
    static constexpr int FRAMES_PER_SECOND = 60;

    // Whose first start the fixture boots: a player past the tutorial (the default) or a new one.
    enum class FirstStart { PastTheTutorial, NewPlayer };

    explicit GameTest(FirstStart firstStart = FirstStart::PastTheTutorial);
    ~GameTest() override;

    // Boots a first start and plays until the game is in Playing (a new player's tutorial then
    // shows its first step).
    void SetUp() override;
    void TearDown() override;

    // A new process over the same data folder: whatever was not saved is gone, as after a kill.
    // Runs until the start-up routine has finished (the game is then Playing or Lose).
    void Restart();
    // The same new process before its first frame.
    void Relaunch();
    void SetSeed(uint64_t seed) { m_Seed = seed; }
    // For the next start: the folder of the game's text resources; empty for the repository's.
    void SetAssets(std::string dir) { m_Assets = std::move(dir); }
    // A copy of the repository's assets in a folder of the fixture, with these files (by name
    // under assets/) written instead, or left out where the text is none. Returns the folder.
    std::string AssetsWith(const std::map<std::string, std::optional<std::string>>& files);
    // For the next start: pixels of the 720-wide screen, origin bottom left.
    void SetSafeArea(Rect safeArea) { m_SafeArea = safeArea; }
    // For the next start: the screen's height for a 720-wide screen (1280 unless set).
    void SetScreenHeight(int height) { m_ScreenHeight = height; }
    // The game's tests play without ad fill unless they ask: a house interstitial waits for its
    // close control to be tapped.
    void SetAds(AdsMode ads, int fillFrames = 0) {
        m_Ads = ads;
        m_AdFillFrames = fillFrames;
    }

    // For the next start: the remote configuration document to fetch; empty: the bundled one.
    void SetRemoteConfig(std::string url) { m_RemoteConfigUrl = std::move(url); }
    // For the next starts: the bundled remote configuration with one parameter's value changed.
    void SetRemoteParameter(const std::string& parameter, const std::string& value);

    void Frames(long count);
    void Seconds(double seconds);
    // False (with a failure message) when the game is not in `state` within `seconds`.
    bool Until(GameState state, double seconds = 60);
    void Focus(bool hasFocus);
    // As the window's close button: focus lost, then the store saved.
    void Quit();

    // One finger in screen pixels from the top left; one frame each.
    void Down(Vector2 at);
    void Move(Vector2 at);
    void Up(Vector2 at);
    // The script's drop: lands the first square of the slot's piece on (col, row) and lets go.
    bool Drop(int slot, int col, int row);
    // The same up to the release: the finger stays down at the returned position.
    Vector2 Drag(int slot, int col, int row);
    // Presses the UI control on the scene object of that name, as the script's tap.
    bool Tap(const std::string& name);
    // Script lines run by the headless driver, as `--script` runs them: its exit status.
    int Script(std::string_view lines);
    Vector2 CellOnScreen(int col, int row) const;
    // A world point in screen pixels from the top left.
    Vector2 OnScreen(Vector3 world) const;
    // The centre of the slot's selection area, where a finger picks its piece up.
    Vector2 SlotOnScreen(int slot) const;
    float PixelsPerUnit() const;

    // A PNG of the current frame, as the script's shot.
    bool Shot(const std::string& path);
    // Where a test leaves a picture for the docs: the build folder's "screenshots".
    static std::string ScreenshotPath(const std::string& name);
    // The state JSON of the headless driver.
    nlohmann::ordered_json Dump();

    // Rows from the top (row 9) down to row 0: '.' empty, 'X' Blue, a digit that colour's
    // number. The cells take the game's own art; the tray's pieces are rechecked for room.
    void SetBoard(const std::vector<std::string>& rows);
    std::vector<std::string> BoardRows() const;
    // Replaces the tray (an empty optional leaves the slot empty) through the tray reader, and
    // shows it as a new tray is shown.
    void SetTray(const std::array<std::optional<Piece>, TRAY_SLOT_COUNT>& pieces);
    void SetSlot(int slot, Piece piece);
    // A game one drop from its end: a dot in slot 0 whose drop on (0, 0) clears column 0, and
    // five squares across in slot 2, which no row then has room for. 11 points for that drop.
    void SetLosingGame();
    // The same, dropped: runs until the game is in Lose (the losing routine starts next frame).
    void LoseGame();

    std::string StoredText(std::string_view key) const;
    int StoredInt(std::string_view key) const;
    // Written and saved, as the game would have done in an earlier run.
    void Store(std::string_view key, std::string_view text);
    void Store(std::string_view key, int value);
    // The same by a key of the table: its raw name, so a test can store what the typed reads
    // would refuse (a bool as 2, an int under a float key).
    template <TableKey Key>
    std::string StoredText(const Key& key) const {
        return StoredText(std::string_view(key.key));
    }
    template <TableKey Key>
    int StoredInt(const Key& key) const {
        return StoredInt(std::string_view(key.key));
    }
    template <TableKey Key, class Value>
    void Store(const Key& key, const Value& value) {
        Store(std::string_view(key.key), value);
    }
    std::string DataFile(const std::string& name) const;

    Engine& E();
    HeadlessPlatform& Platform();
    StandInServices& Services();
    GameManager& Game() const;
    Board& TheBoard() const;
    BlockSpawner& Spawner() const;
    Block* SlotPiece(int slot) const;
    long frame() const;

    TempDir data;

private:
    TempDir m_AssetsCopy;
    void Start();
    void Stop();

    FirstStart m_FirstStart;
    uint64_t m_Seed = 1;
    std::string m_Assets;
    Rect m_SafeArea{0, 0, 0, 0};
    int m_ScreenHeight = 0;
    AdsMode m_Ads = AdsMode::Off;
    int m_AdFillFrames = 0;
    std::string m_RemoteConfigUrl;
    std::unique_ptr<HeadlessGame> m_Game;
};

}  // namespace Tolm::Testing
