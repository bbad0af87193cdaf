#include "content/GamePlayScene.h"

#include "content/Art.h"
#include "content/Scenes.h"
#include "core/Board.h"
#include "core/GridElement.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "supply/BlockSpawner.h"

namespace Tolm {

namespace {

inline const Color BACKGROUND_COLOR = Color::Rgb(18, 22, 38);
inline const Color SCORE_COLOR = Color::Rgb(255, 255, 255);
inline const Color HIGH_SCORE_COLOR = Color::Rgb(251, 188, 5);

Camera* AddCamera(Engine& engine) {
    GameObject* object = engine.CreateObject("MainCamera");
    object->SetTag("MainCamera");
    object->SetLocalPosition({0, 0, -10});
    auto* camera = object->AddComponent<Camera>();
    camera->SetOrthographicSize(CAMERA_HALF_HEIGHT);
    camera->SetBackgroundColor(BACKGROUND_COLOR);
    return camera;
}

// A cell: the GridElement on the cell object, its two layers on children so that the
// foreground can shrink and spin while the cell stays put.
ObjectTemplate CellTemplate(SpritePtr suggestionMark) {
    return {"GridElement", [suggestionMark](GameObject* parent) {
                Engine& engine = Engine::Get();
                GameObject* cell = engine.CreateObject("GridElement", parent);
                auto* background = engine.CreateObject("Background", cell)->AddComponent<SpriteRenderer>();
                auto* foreground = engine.CreateObject("Foreground", cell)->AddComponent<SpriteRenderer>();
                background->SetSortingOrder(GridElement::NORMAL_BACKGROUND_ORDER);
                foreground->SetSortingOrder(GridElement::NORMAL_FOREGROUND_ORDER);
                cell->AddComponent<GridElement>()->Configure(background, foreground, suggestionMark);
                return cell;
            }};
}

Board* AddBoard(Engine& engine, SpritePtr suggestionMark) {
    GameObject* object = engine.CreateObject("Board");
    object->SetLocalPosition({BOARD_CENTER_X, BOARD_CENTER_Y, 0});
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

RectTransform* AddRect(Engine& engine, const char* name, GameObject* parent, Vector2 anchorMin,
                       Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 sizeDelta) {
    GameObject* object = engine.CreateObject(name, parent);
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetAnchors(anchorMin, anchorMax);
    rect->SetPivot(pivot);
    rect->SetSizeDelta(sizeDelta);
    rect->SetAnchoredPosition(position);
    return rect;
}

Text* AddText(Engine& engine, const char* name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
              Vector2 pivot, Vector2 position, Vector2 size, float fontSize, Color color, TextAlign align) {
    RectTransform* rect = AddRect(engine, name, parent, anchorMin, anchorMax, pivot, position, size);
    auto* text = rect->gameObject().AddComponent<Text>();
    text->SetText("0");
    text->SetFontSize(fontSize);
    text->SetColor(color);
    text->SetAlignment(align);
    text->SetRaycastTarget(false);
    return text;
}

ScoreController* AddHeader(Engine& engine) {
    GameObject* canvasObject = engine.CreateObject("HudCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetReferenceResolution({720, 1280});
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetSortingOrder(100);
    RectTransform* header =
        AddRect(engine, "Header", canvasObject, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 150});
    Text* best = AddText(engine, "HighScoreText", &header->gameObject(), {0, 0.5f}, {0.5f, 1}, {0, 0.5f},
                         {24, 0}, {-24, 0}, 40, HIGH_SCORE_COLOR, TextAlign::MiddleLeft);
    best->SetBold(true);
    Text* current = AddText(engine, "CurrentScoreText", &header->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f},
                            {0, -20}, {0, -40}, 72, SCORE_COLOR, TextAlign::MiddleCenter);
    current->SetBold(true);
    auto* score = canvasObject->AddComponent<ScoreController>();
    score->Configure(current, best);
    return score;
}

BlockSpawner* AddTray(Engine& engine) {
    GameObject* object = engine.CreateObject("BlockSpawner");
    object->SetLocalPosition({0, -7.2f, 0});
    return object->AddComponent<BlockSpawner>();
}

}  // namespace

void BuildGamePlay(Scene&) {
    Engine& engine = Engine::Get();
    auto* library = engine.CreateObject("GameArtLibrary")->AddComponent<GameArtLibrary>();
    library->artSets = {BuildTileArt(engine.textures(), GridElementSettingVer::VER_1),
                        BuildTileArt(engine.textures(), GridElementSettingVer::VER_2),
                        BuildTileArt(engine.textures(), GridElementSettingVer::VER_3)};

    GameManager::References refs;
    refs.camera = AddCamera(engine);
    refs.board = AddBoard(engine, library->artSets[0].suggestionMark);
    refs.score = AddHeader(engine);
    refs.spawner = AddTray(engine);
    refs.gridElementTypeSettingVer1 = &library->artSets[0].setting;
    refs.gridElementTypeSettingVer2 = &library->artSets[1].setting;
    refs.gridElementTypeSettingVer3 = &library->artSets[2].setting;
    engine.CreateObject("GameManager")->AddComponent<GameManager>()->Configure(refs);
}

}  // namespace Tolm
