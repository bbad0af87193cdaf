/*
 * Runs the whole game headless for a test and steers it as a player would. Start() builds a
 * HeadlessGame from the fixture's settings, and most input and time go through its driver, while
 * the board, tray and preferences can also be set directly. A driver call that fails is turned
 * into a test failure with the driver's own message. GlobalData outlives a game, so it is reset at
 * set-up, at tear-down and on each relaunch.
 */
#include "support/GameFixture.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <fstream>

#include "app/HeadlessDriver.h"
#include "app/HeadlessGame.h"
#include "app/StateDump.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Render.h"
#include "flow/GameManager.h"
#include "pieces/Block.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/Font.h"
#include "platform/standins/StandIns.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"
#include "support/BoardPicture.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"

namespace Tolm::Testing {

namespace {

// A shown tray slides in over half a second.
constexpr double TRAY_ENTRANCE_SECONDS = 0.6;

}  // namespace

GameSetup BareSetup(const std::string& dataDir) {
    GameSetup setup = GameSetup::For(dataDir, SourcePath("assets"));
    setup.standIns = {};
    return setup;
}

GameTest::GameTest(FirstStart firstStart) : m_FirstStart(firstStart) {}
GameTest::~GameTest() = default;

void GameTest::SetUp() {
    GlobalData::ResetToDefaults();
    Start();
    // A player past the tutorial: games are kept with their score.
    if (m_FirstStart == FirstStart::PastTheTutorial) {
        // Stored before the game is run on to Playing, so that the start-up already finds the
        // tutorial done.
        PrefsUtils::SetBool(Consts::PREFS_SHOWN_TUTORIAL, true);
        PrefsUtils::Save();
    }
    ASSERT_TRUE(Until(GameState::Playing)) << "the first start did not reach play";
}

void GameTest::TearDown() {
    Stop();
    GlobalData::ResetToDefaults();
}

// The app's own headless start-up over the fixture's data folder.
void GameTest::Start() {
    GameSetup setup = GameSetup::For(data.path(), m_Assets.empty() ? SourcePath("assets") : m_Assets);
    setup.engine.seed = m_Seed;
    setup.engine.safeArea = m_SafeArea;
    // Zero or less keeps the screen height that GameSetup chose.
    if (m_ScreenHeight > 0) setup.engine.screenHeight = m_ScreenHeight;
    setup.standIns.ads = m_Ads;
    setup.standIns.adFillFrames = m_AdFillFrames;
    if (!m_RemoteConfigUrl.empty()) setup.standIns.remoteConfigUrl = m_RemoteConfigUrl;
    setup.fonts = {DEFAULT_FONT, DEFAULT_BOLD_FONT};
    // The settings are handed over here, when the game is built; a change made while it runs has
    // to wait for Relaunch() or Restart().
    m_Game = std::make_unique<HeadlessGame>(std::move(setup));
}

// Writes a copy of the shipped remote configuration with one default value replaced, or added if
// the parameter is new. Each call begins again from the shipped file, so the changes of two calls
// do not add up.
void GameTest::SetRemoteParameter(const std::string& parameter, const std::string& value) {
    std::ifstream in(SourcePath("assets/remote_config.json"));
    nlohmann::ordered_json remote = nlohmann::ordered_json::parse(in);
    remote["parameters"][parameter]["defaultValue"]["value"] = value;
    const std::string path = DataFile("remote_config_" + parameter + ".json");
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // URL is passed on.
    std::ofstream(path) << remote.dump();
    SetRemoteConfig("file://" + path);
}

std::string GameTest::ScreenshotPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(TOLM_BINARY).parent_path() / "screenshots";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return (folder / name).string();
}

bool GameTest::Shot(const std::string& path) {
    std::string error;
    if (m_Game->driver().WriteShot(path, error)) return true;
    ADD_FAILURE() << "shot " << path << ": " << error;
    return false;
}

void GameTest::Stop() {
    m_Game.reset();
}

Engine& GameTest::E() {
    return m_Game->engine();
}
HeadlessPlatform& GameTest::Platform() {
    return m_Game->platform();
}
StandInServices& GameTest::Services() {
    return m_Game->services();
}

// Builds the game again over the same data folder without waiting for it; Restart() also runs it
// past its start-up.
void GameTest::Relaunch() {
    Stop();
    GlobalData::ResetToDefaults();
    Start();
}

void GameTest::Restart() {
    Relaunch();
    // Sixty seconds of game time, counted in frames, so a stuck start-up fails instead of looping
    // for ever.
    const long limit = 60L * FRAMES_PER_SECOND;
    for (long i = 0; i < limit; ++i) {
        // The manager may not exist in the first frames, so that is asked before its state is
        // read.
        if (GameManager::s_InstanceExists() && Game().state() != GameState::StartUp) return;
        m_Game->driver().Step(1);
    }
    ADD_FAILURE() << "the restarted game never finished its start-up";
}

void GameTest::Frames(long count) {
    m_Game->driver().Step(count);
}

void GameTest::Seconds(double seconds) {
    // Part of a frame counts as a whole one; the tiny margin stops a rounding error from adding
    // another.
    Frames(long(std::ceil(seconds * FRAMES_PER_SECOND - 1e-9)));
}

bool GameTest::Until(GameState state, double seconds) {
    if (m_Game->driver().RunUntil(state, seconds)) return true;
    ADD_FAILURE() << "the game did not reach " << GameStateName(state) << " within " << seconds
                  << " s; it is "
                  << (GameManager::s_InstanceExists() ? GameStateName(Game().state())
                                                      : std::string_view("booting"));
    return false;
}

void GameTest::Focus(bool hasFocus) {
    m_Game->engine().DispatchFocus(hasFocus);
}

void GameTest::Quit() {
    m_Game->engine().RunQuitPath();
}

void GameTest::Down(Vector2 at) {
    m_Game->driver().Down(at);
}

void GameTest::Move(Vector2 at) {
    m_Game->driver().Move(at);
}

void GameTest::Up(Vector2 at) {
    m_Game->driver().Up(at);
}

bool GameTest::Drop(int slot, int col, int row) {
    std::string error;
    if (m_Game->driver().DropPiece(slot, col, row, error)) return true;
    ADD_FAILURE() << "drop " << slot << " " << col << " " << row << ": " << error;
    return false;
}

// A failed drag is recorded as a test failure, and the zero vector is returned if there is no
// finger position.
Vector2 GameTest::Drag(int slot, int col, int row) {
    std::string error;
    const std::optional<Vector2> finger = m_Game->driver().DragPiece(slot, col, row, error);
    if (!error.empty()) ADD_FAILURE() << "drag " << slot << " " << col << " " << row << ": " << error;
    return finger.value_or(Vector2{});
}

bool GameTest::Tap(const std::string& name) {
    std::string error;
    if (m_Game->driver().Tap(name, error)) return true;
    ADD_FAILURE() << "tap " << name << ": " << error;
    return false;
}

int GameTest::Script(std::string_view lines) {
    return m_Game->driver().RunScriptText(lines);
}

Vector2 GameTest::CellOnScreen(int col, int row) const {
    return m_Game->driver().ToScript(TheBoard().GetElement(col, row)->gameObject().position());
}

Vector2 GameTest::OnScreen(Vector3 world) const {
    return m_Game->driver().ToScript(world);
}

// Looks for the active collider tagged as the slot's touch area; slot 0 is "Selection Area 1". The
// slot must be 0 to 2, because it indexes the tag array unchecked.
Vector2 GameTest::SlotOnScreen(int slot) const {
    static constexpr const char* AREA_TAGS[] = {"Selection Area 1", "Selection Area 2", "Selection Area 3"};
    for (const Component* component : m_Game->engine().components()) {
        if (component->destroyed() || !component->gameObject().activeInHierarchy()) continue;
        if (dynamic_cast<const Collider2D*>(component) && component->gameObject().CompareTag(AREA_TAGS[slot]))
            return m_Game->driver().ToScript(component->gameObject().position());
    }
    ADD_FAILURE() << "slot " << slot << " has no selection area";
    return {};
}

float GameTest::PixelsPerUnit() const {
    return Camera::main()->pixelsPerUnit();
}

nlohmann::ordered_json GameTest::Dump() {
    return BuildStateDump(m_Game->engine());
}

// Replaces the board with a picture whose first row is the top one. The sizes are checked first
// because BoardFromRows() asserts on them, which would end the whole run and not just this test.
void GameTest::SetBoard(const std::vector<std::string>& rows) {
    ASSERT_EQ(rows.size(), size_t(GRID_SIZE));
    for (size_t r = 0; r < rows.size(); ++r) ASSERT_EQ(rows[r].size(), size_t(GRID_SIZE)) << "row " << r;
    Board& board = TheBoard();
    const GridElementTypeSetting& art = Game().gridElementTypeSetting();
    ShowOnBoard(board, BoardFromRows(rows), [&art](GridElementType type) { return art.GetDataByType(type); });
    // The cells were written directly, so the colour counts that the spawner balances by have to
    // be taken anew.
    board.ConfigureTypeCountCollection();
    // Which tray pieces still fit depends on the board just drawn, so that is worked out again.
    Game().CheckAvailableSpaceForBlocks();
    Game().HighlightLastBlock();
}

std::vector<std::string> GameTest::BoardRows() const {
    return RowsOfCells(TheBoard());
}

// Builds the document of a saved tray and loads it the way a saved game is loaded. An empty slot
// is still written, with numberId -1, so that the pieces after it keep their places.
void GameTest::SetTray(const std::array<std::optional<Piece>, TRAY_SLOT_COUNT>& pieces) {
    nlohmann::ordered_json blocks = nlohmann::ordered_json::array();
    for (const std::optional<Piece>& piece : pieces) {
        if (piece)
            blocks.push_back({{"id", ""},
                              {"blockAngle", int(piece->angle)},
                              {"type", int(piece->colour)},
                              {"numberId", piece->shapeId}});
        else
            blocks.push_back({{"id", ""}, {"numberId", -1}, {"blockAngle", 0}, {"type", -1}});
    }
    Spawner().LoadBlocksByJsonNode(nlohmann::ordered_json{{"blocks", blocks}});
    Spawner().ShowBlocks();
    Game().CheckAvailableSpaceForBlocks();
    Game().HighlightLastBlock();
    // Lets the entrance finish, so the pieces are at rest in their slots when a test reaches for
    // them.
    Seconds(TRAY_ENTRANCE_SECONDS);
}

// SetTray() replaces the whole tray, so the other pieces are read first and dealt again with the
// same shape, angle and colour. They are new objects afterwards: a Block pointer taken earlier
// should be fetched again.
void GameTest::SetSlot(int slot, Piece piece) {
    std::array<std::optional<Piece>, TRAY_SLOT_COUNT> pieces;
    for (int i = 0; i < TRAY_SLOT_COUNT; ++i)
        if (const Block* block = SlotPiece(i))
            pieces[size_t(i)] = Piece{block->numberId(), block->blockAngle(), block->typeData().type};
    pieces[size_t(slot)] = piece;
    SetTray(pieces);
}

// No two empty cells share a side, so nothing larger than one cell finds two neighbouring gaps.
// Column 0 is full except for row 0, where the left piece, a single cell, can go.
void GameTest::SetLosingGame() {
    SetBoard({"X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", "XX.X.X.X.X",
              "X.X.X.X.X.", "XX.X.X.X.X", "X.X.X.X.X.", ".X.X.X.X.X"});
    SetTray({Piece{1, BlockAngle::ANGLE_0, GridElementType::Red}, std::nullopt,
             Piece{10, BlockAngle::ANGLE_0, GridElementType::Cyan}});
}

void GameTest::LoseGame() {
    SetLosingGame();
    // Uses up the single cell; shape 10, the one piece left, then has no place and the game is
    // lost.
    ASSERT_TRUE(Drop(0, 0, 0));
    ASSERT_TRUE(Until(GameState::Lose, 5));
}

std::string GameTest::StoredText(std::string_view key) const {
    return PrefsUtils::GetString(key, "");
}

int GameTest::StoredInt(std::string_view key) const {
    return PrefsUtils::GetInt(key, 0);
}

void GameTest::Store(std::string_view key, std::string_view text) {
    // SetInt() and SetString() are each followed by Save(), so the value is stored before a test
    // relaunches the game.
    PrefsUtils::SetString(key, text);
    PrefsUtils::Save();
}

void GameTest::Store(std::string_view key, int value) {
    PrefsUtils::SetInt(key, value);
    PrefsUtils::Save();
}

// Gives a folder with the shipped assets and the named files changed: a text replaces the file, no
// value removes it. The copy is made afresh each time at the same path, so an earlier call's
// changes are gone.
std::string GameTest::AssetsWith(const std::map<std::string, std::optional<std::string>>& files) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(m_AssetsCopy.path()) / "assets";
    fs::remove_all(folder);
    fs::copy(SourcePath("assets"), folder, fs::copy_options::recursive);
    for (const auto& [name, text] : files) {
        fs::remove(folder / name);
        // The stream creates files but not folders, so a name with a subfolder needs one that the
        // assets already have.
        if (text) std::ofstream(folder / name, std::ios::binary) << *text;
    }
    return folder.string();
}

std::string GameTest::DataFile(const std::string& name) const {
    return (std::filesystem::path(data.path()) / name).string();
}

GameManager& GameTest::Game() const {
    return *GameManager::Instance();
}

Board& GameTest::TheBoard() const {
    return *Game().board();
}

BlockSpawner& GameTest::Spawner() const {
    return *Game().spawner();
}

Block* GameTest::SlotPiece(int slot) const {
    return Spawner().GetBlock(slot);
}

long GameTest::frame() const {
    return m_Game->engine().clock().frameCount;
}

}  // namespace Tolm::Testing
