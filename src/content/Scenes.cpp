#include "content/Scenes.h"

#include "content/Art.h"
#include "content/BootSequence.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/TextureStore.h"
#include "engine/Ui.h"

namespace Tolm {

namespace {

constexpr int TILE_PIXELS = 64;
inline const Color BACKGROUND_COLOR = Color::Rgb(18, 22, 38);

void BuildBoot(Scene&) {
    Engine& engine = Engine::Get();
    engine.CreateObject("BootSequence")->AddComponent<BootSequence>();
}

// The shared services will live here; the scene exists so that boot can load it first.
void BuildGlobal(Scene&) {}

void AddCamera(Engine& engine) {
    GameObject* object = engine.CreateObject("MainCamera");
    object->SetTag("MainCamera");
    object->SetLocalPosition({0, 0, -10});
    auto* camera = object->AddComponent<Camera>();
    camera->SetOrthographicSize(CAMERA_HALF_HEIGHT);
    camera->SetBackgroundColor(BACKGROUND_COLOR);
}

void AddBoard(Engine& engine) {
    const BoardArtLayout layout;
    const int texture = BoardBackgroundTexture(engine.textures(), layout);
    // One cell pitch of the picture is one cell of the world.
    const float pixelsPerUnit = float(layout.cellPixels + layout.gapPixels) / CELL_SIZE;
    GameObject* board = engine.CreateObject("BoardBackground");
    board->SetLocalPosition({BOARD_CENTER_X, BOARD_CENTER_Y, 0});
    auto* renderer = board->AddComponent<SpriteRenderer>();
    renderer->SetSprite(MakeSprite(engine.textures(), texture, pixelsPerUnit));
    renderer->SetSortingOrder(0);
}

// Overlapping tiles under the board: tint, rotation, scale and draw order in one picture.
void AddDemoTiles(Engine& engine) {
    struct DemoTile {
        const char* name;
        Vector2 position;
        float degrees;
        float scale;
        Color tint;
        int order;
    };
    const DemoTile tiles[] = {
        {"DemoTileBlue", {-1.4f, -6.6f}, 0, 1.0f, Color::Rgb(66, 133, 244), 10},
        {"DemoTileYellow", {-0.7f, -6.2f}, 15, 1.1f, Color::Rgb(251, 188, 5), 11},
        {"DemoTileRed", {0.1f, -6.7f}, -30, 1.25f, Color::Rgb(234, 67, 53), 12},
        {"DemoTileGreen", {0.9f, -6.3f}, 45, 0.8f, Color::Rgb(52, 168, 83), 11},
    };
    const int texture = TileTexture(engine.textures(), TILE_PIXELS);
    auto sprite = MakeSprite(engine.textures(), texture, TILE_PIXELS / CELL_SIZE);
    GameObject* group = engine.CreateObject("DemoTiles");
    for (const auto& tile : tiles) {
        GameObject* object = engine.CreateObject(tile.name, group);
        object->SetLocalPosition(tile.position);
        object->SetLocalRotationZ(tile.degrees);
        object->SetLocalScale({tile.scale, tile.scale, 1});
        auto* renderer = object->AddComponent<SpriteRenderer>();
        renderer->SetSprite(sprite);
        renderer->SetColor(tile.tint);
        renderer->SetSortingOrder(tile.order);
    }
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

void AddHeader(Engine& engine) {
    GameObject* canvasObject = engine.CreateObject("HudCanvas");
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetReferenceResolution({720, 1280});
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetSortingOrder(100);

    RectTransform* header =
        AddRect(engine, "Header", canvasObject, {0, 1}, {1, 1}, {0.5f, 1}, {0, -24}, {-48, 132});
    auto* panel = header->gameObject().AddComponent<Image>();
    panel->SetSprite(MakeSprite(engine.textures(), RoundedPanelTexture(engine.textures(), 672, 132, 28), 1));
    panel->SetColor(Color::Rgb(30, 36, 58, 230));
    panel->SetRaycastTarget(false);

    RectTransform* title =
        AddRect(engine, "TitleText", &header->gameObject(), {0, 0}, {0.5f, 1}, {0, 0.5f}, {32, 0}, {-32, 0});
    auto* titleText = title->gameObject().AddComponent<Text>();
    titleText->SetText("Tolm");
    titleText->SetFontSize(60);
    titleText->SetBold(true);
    titleText->SetAlignment(TextAlign::MiddleLeft);
    titleText->SetRaycastTarget(false);

    RectTransform* score =
        AddRect(engine, "ScoreText", &header->gameObject(), {0.5f, 0}, {1, 1}, {1, 0.5f}, {-32, 0}, {-32, 0});
    auto* scoreText = score->gameObject().AddComponent<Text>();
    scoreText->SetText("0");
    scoreText->SetFontSize(60);
    scoreText->SetAlignment(TextAlign::MiddleRight);
    scoreText->SetColor(Color::Rgb(251, 188, 5));
    scoreText->SetRaycastTarget(false);
}

void BuildGamePlay(Scene&) {
    Engine& engine = Engine::Get();
    AddCamera(engine);
    AddBoard(engine);
    AddDemoTiles(engine);
    AddHeader(engine);
}

}  // namespace

void RegisterScenes(Engine& engine) {
    engine.scenes().Register(BOOT_SCENE, BuildBoot);
    engine.scenes().Register(GLOBAL_SCENE, BuildGlobal);
    engine.scenes().Register(GAMEPLAY_SCENE, BuildGamePlay);
}

void StartGame(Engine& engine) {
    engine.scenes().LoadSceneNow(BOOT_SCENE, false);
}

bool IsBootDone(const Engine& engine) {
    const auto* boot = engine.FindObjectOfType<BootSequence>(true);
    return boot && boot->isDone();
}

}  // namespace Tolm
