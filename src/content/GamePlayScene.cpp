/*
 * Builds the gameplay scene in code and joins its parts. BuildGamePlay makes the art library
 * first, then loads the shape catalogue, and goes on to the camera, board, header, tray, input,
 * tutorial and display, collecting pointers for the GameManager as it goes. The manager comes
 * after them, and handles to it are then passed back to the parts that need to ask it things.
 * GameArtLibrary keeps the art sets those pointers refer to and spreads the remaining painting
 * over later frames.
 */
#include "content/GamePlayScene.h"

#include "content/Art.h"
#include "content/Hud.h"
#include "content/PromotionPanels.h"
#include "content/Scenes.h"
#include "content/TuningPanel.h"
#include "content/TutorialOverlay.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/Platform.h"
#include "engine/Logger.h"
#include "engine/Physics.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "pieces/PlayerInput.h"
#include "supply/BlockSetting.h"
#include "supply/BlockSpawner.h"
#include "ui/GUIMenu.h"
#include "ui/GUIPausePopup.h"
#include "ui/GameDisplay.h"
#include "ui/MultipleResolutionCamera.h"

namespace Tolm {

namespace {

inline const Color BACKGROUND_COLOR = Color::Rgb(18, 22, 38);

Camera* AddCamera(Engine& engine) {
    GameObject* object = engine.CreateObject("MainCamera");
    object->SetTag("MainCamera");
    // Set back from the scene's objects, which are placed at z 0.
    object->SetLocalPosition({0, 0, -10});
    auto* camera = object->AddComponent<Camera>();
    camera->SetOrthographicSize(CAMERA_HALF_HEIGHT);
    camera->SetBackgroundColor(BACKGROUND_COLOR);
    object->AddComponent<MultipleResolutionCamera>();
    return camera;
}

// A cell: the GridElement on the cell object, its two layers on children so that the
// foreground can shrink and spin while the cell stays put.
ObjectTemplate CellTemplate(SpritePtr suggestionMark) {
    // The factory runs whenever a cell is needed, long after this call, so it keeps its own
    // reference to the sprite and asks for the engine when it runs.
    return {"GridElement", [suggestionMark](GameObject* parent) {
                Engine& engine = Engine::Get();
                GameObject* cell = engine.CreateObject("GridElement", parent);
                auto* background = engine.CreateObject("Background", cell)->AddComponent<SpriteRenderer>();
                auto* foreground = engine.CreateObject("Foreground", cell)->AddComponent<SpriteRenderer>();
                background->SetSortingOrder(GridElement::NORMAL_BACKGROUND_ORDER);
                foreground->SetSortingOrder(GridElement::NORMAL_FOREGROUND_ORDER);
                // The renderers have to exist before this call, which hands them to the cell.
                cell->AddComponent<GridElement>()->Configure(background, foreground, suggestionMark);
                return cell;
            }};
}

Board* AddBoard(Engine& engine, SpritePtr suggestionMark) {
    GameObject* object = engine.CreateObject("Board");
    object->SetLocalPosition({0, START_LAYOUT.boardY, 0});
    // The default layout, 642 pixels across at 62 pixels to a unit, makes the panel about 10.35
    // units wide: ten cells, less one gap, and the margins.
    const BoardArtLayout layout;
    const int texture = BoardBackgroundTexture(engine.textures(), layout);
    // One cell pitch of the picture is one cell of the board.
    const float pixelsPerUnit = float(layout.cellPixels + layout.gapPixels);
    auto* art = engine.CreateObject("BoardBackground", object)->AddComponent<SpriteRenderer>();
    art->SetSprite(MakeSprite(engine.textures(), texture, pixelsPerUnit));
    art->SetSortingOrder(0);
    GameObject* container = engine.CreateObject("Container", object);
    auto* board = object->AddComponent<Board>();
    board->Configure(container, CellTemplate(std::move(suggestionMark)));
    return board;
}

// Tray slots sit 3.4 units apart; each has a tagged touch area a little larger than a piece.
constexpr float SLOT_SPACING = 3.4f;
constexpr Vector2 SELECTION_AREA_SIZE{3.4f, 3.6f};

BlockSpawner* AddTray(Engine& engine, Board* board, NewBlockSetting catalogue) {
    GameObject* object = engine.CreateObject("BlockSpawner");
    object->SetLocalPosition({0, START_LAYOUT.trayY, 0});
    BlockSpawner::References refs;
    refs.blockContainer = engine.CreateObject("Blocks", object);
    refs.newBlockSetting = std::move(catalogue);
    refs.board = board;
    for (int slot = 0; slot < BlockSpawner::SLOT_COUNT; ++slot) {
        // Centres the tray on the middle slot: slots 0, 1 and 2 lie at -3.4, 0 and 3.4.
        const float x = (slot - 1) * SLOT_SPACING;
        GameObject* position = engine.CreateObject("SpawningPosition" + std::to_string(slot + 1), object);
        position->SetLocalPosition({x, 0, 0});
        refs.spawningPositions.push_back(position);
        GameObject* area = engine.CreateObject("SelectionArea" + std::to_string(slot + 1), object);
        // The same index picks the tag and the place in spawningPositions, so the touch area and
        // the piece of a slot stay matched.
        area->SetTag(PlayerInput::SELECTION_AREA_TAGS[slot]);
        area->SetLocalPosition({x, 0, 0});
        area->AddComponent<BoxCollider2D>()->SetSize(SELECTION_AREA_SIZE);
    }
    auto* spawner = object->AddComponent<BlockSpawner>();
    spawner->Configure(std::move(refs));
    return spawner;
}

// The colours of the art set the game has chosen.
Board::Palette GamePalette(Handle<GameManager> game) {
    // Both functions ask the game on each call, so a change of art set is followed without setting
    // the palette again. Once the game is gone they answer with no colours and an otherwise empty
    // entry for the type.
    return {
        [game] { return game ? game->blockTypeCount() : 0; },
        [game](GridElementType type) {
            return game ? game->gridElementTypeSetting().GetDataByType(type) : GridElementTypeData{type, {}};
        }};
}

PlayerInput* AddInput(Engine& engine, Camera* camera) {
    auto* input = engine.CreateObject("PlayerInput")->AddComponent<PlayerInput>();
    input->SetReferences(camera, &engine.eventSystem());
    return input;
}

}  // namespace

void GameArtLibrary::Update() {
    // The first 30 updates only count; the work starts with the 31st.
    if (++m_Frames <= WARM_UP_AFTER_FRAMES) return;
    const TextureStore& textures = engine().textures();
    for (const TileArtSet& set : artSets)
        if (set.texture >= 0 && !textures.IsPainted(set.texture)) {
            // Called for its effect, not its result: asking for the pixels paints them. Returning
            // at once keeps it to one set a frame, so with the board's set already painted the
            // other two take updates 31 and 32, and the popup is reached in update 33.
            textures.Get(set.texture);
            return;
        }
    if (GUIPausePopup* popup = pausePopup.get()) {
        DrawList items = popup->ItemsWhenShown();
        if (items.items.empty()) return;  // open or closing now: tried again next frame
        engine().platform().PrepareAhead(items);
    }
    // Also reached when there is no popup left to prepare, so the component does not keep polling
    // for one.
    SetEnabled(false);
}

void BuildGamePlay(Scene&) {
    Engine& engine = Engine::Get();
    auto* library = engine.CreateObject("GameArtLibrary")->AddComponent<GameArtLibrary>();
    // Index 0 holds VER_1, 1 holds VER_2 and 2 holds VER_3; the references below and the art set
    // buttons rely on this order.
    library->artSets = {BuildTileArt(engine.textures(), GridElementSettingVer::VER_1),
                        BuildTileArt(engine.textures(), GridElementSettingVer::VER_2),
                        BuildTileArt(engine.textures(), GridElementSettingVer::VER_3)};

    std::optional<NewBlockSetting> catalogue = LoadBlockSettingResource();
    if (!catalogue) {
        // Without shapes there is no game to build: the scene stops here, with the art library as
        // its one object.
        engine.Fail("the shape catalogue (assets/blocks.json) is missing or invalid");
        return;
    }
    GameManager::References refs;
    refs.camera = AddCamera(engine);
    refs.board = AddBoard(engine, library->artSets[0].suggestionMark);
    const HudHeader header = BuildHeader(engine);
    refs.score = header.score;
    refs.spawner = AddTray(engine, refs.board, std::move(*catalogue));
    refs.input = AddInput(engine, refs.camera);
    refs.tutorial = BuildTutorial(engine, refs.board);
    const HudDisplay hud = BuildDisplay(engine, header, refs.camera, library->artSets);
    BuildTuningPanel(engine);
    refs.display = hud.display;
    // Needs the screen manager, so it has to follow BuildDisplay.
    refs.crossPromotion = BuildCrossPromotion(engine, refs.input, hud.screens);
    // These point into the HUD library and the art library rather than at copies, so both
    // components must outlive the game's use of them.
    refs.floatingScoreColorSetting = &hud.library->floatingScoreColors;
    refs.highlightTextEffectColorSetting = &hud.library->highlightTextColors;
    refs.gridElementTypeSettingVer1 = &library->artSets[0].setting;
    refs.gridElementTypeSettingVer2 = &library->artSets[1].setting;
    refs.gridElementTypeSettingVer3 = &library->artSets[2].setting;
    auto* game = engine.CreateObject("GameManager")->AddComponent<GameManager>();
    // Passed without a move because the pointers in refs are used again below.
    game->Configure(refs);
    // The panels, the input and the pieces reach the game through what they ask of it, not the
    // whole controller.
    const Handle<GameSession> session = game->HandleAs<GameManager>();
    hud.display->SetGame(session);
    // Built this late because its callback needs the game. The callback holds a handle and does
    // nothing if the game has gone by then.
    hud.display->SetRating(
        BuildRating(engine, refs.input, hud.screens, [game = game->HandleAs<GameManager>()] {
            if (game) game->SetScreenType(ScreenType::RATING);
        }));
    hud.pausePopup->SetGame(session);
    // Lets GameArtLibrary::Update find the popup once the tiles are painted.
    library->pausePopup = hud.pausePopup->HandleAs<GUIPausePopup>();
    hud.menu->SetGame(session);
    const Handle<PlacementLoop> loop = game->HandleAs<GameManager>();
    refs.input->SetPlacementLoop(loop);
    refs.spawner->SetPlacementLoop(loop);
    const Handle<const PendingClear> pending = game->HandleAs<GameManager>();
    refs.board->SetPendingClear(pending);
    refs.score->SetPendingClear(pending);
    // The board and the tray draw on the same game's choice, so a piece keeps its colours when it
    // moves from one to the other.
    refs.board->SetPalette(GamePalette(game->HandleAs<GameManager>()));
    refs.spawner->SetPalette(GamePalette(game->HandleAs<GameManager>()));
}

}  // namespace Tolm
