/*
 * Builds the game's screen furniture in code: the header, the pause popup, the game-over screen,
 * the menu, and the waiting, loading and transition covers. BuildHeader runs first, and
 * BuildDisplay takes its result, builds the panels and ties them to a GameDisplay. Because the
 * panels and the display refer to one another, the pause popup and the menu are returned as parts
 * with unfinished references, which BuildDisplay completes once both sides exist. BuildScreens
 * then puts the panels under a screen manager, which decides their order and what the back key
 * presses.
 */
#include "content/Hud.h"

#include <string>

#include "content/HudArt.h"
#include "content/HudWidgets.h"
#include "core/ScoreController.h"
#include "engine/Engine.h"
#include "engine/Pool.h"
#include "engine/Render.h"
#include "engine/ScreenSize.h"
#include "engine/Ui.h"
#include "flow/GameManager.h"
#include "ui/CanvasResize.h"
#include "ui/FloatingScore.h"
#include "ui/GUIGameOver.h"
#include "ui/GUILoading.h"
#include "ui/GUIMenu.h"
#include "ui/GUIPausePopup.h"
#include "ui/GUIWaiting.h"
#include "ui/GameDisplay.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenManager.h"

namespace Tolm {

namespace {

// Draw orders: the header above the pieces (60 to 65), the panels above it, the cover on top.
constexpr int HUD_ORDER = 100;
constexpr int FLOATING_SCORE_ORDER = 150;
constexpr int PANELS_ORDER = 200;
constexpr int WAITING_ORDER = 220;
constexpr int MENU_ORDER = 250;
constexpr int LOADING_ORDER = 300;
constexpr int BOOT_LOADING_ORDER = 310;
constexpr int TRANSITION_ORDER = 400;

// The layouts are measured on a 720 × 1280 canvas; CanvasResize picks width or height to match.
constexpr Vector2 REFERENCE_RESOLUTION{SCREEN_WIDTH, REFERENCE_SCREEN_HEIGHT};
// The menu is drawn in the world: 720 canvas units span the 11 world units every screen shows.
constexpr float MENU_WORLD_UNITS_PER_CANVAS_UNIT = 11.0f / SCREEN_WIDTH;

}  // namespace

// Makes a bare canvas. The match of 0 is a starting value: a caller that wants it fitted to the
// screen adds CanvasResize to the object itself, as the header, panels, waiting and loading
// canvases do.
Canvas* AddScreenCanvas(Engine& engine, const std::string& name, int order) {
    GameObject* object = engine.CreateObject(name);
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetReferenceResolution(REFERENCE_RESOLUTION);
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetSortingOrder(order);
    return canvas;
}

namespace {

// The texture is made at the given size in whole pixels, with the fraction cut off.
SpritePtr IconSprite(HudIcon icon, float size) {
    TextureStore& textures = Engine::Get().textures();
    return HudSprite(textures, HudIconTexture(textures, icon, int(size)));
}

// A control that starts a new game in an art set: four of its tiles and the set's name below.
Button* AddArtSetButton(GameObject* parent, const std::string& name, Vector2 position, float size,
                        const TileArtSet& artSet, const std::string& label, std::function<void()> onClick) {
    Button* button =
        AddButton(parent, name, position, {size, size}, 26, HudStyle::CONTROL, std::move(onClick));
    const GridElementType preview[] = {GridElementType::Red, GridElementType::Yellow, GridElementType::Cyan,
                                       GridElementType::Green};
    // Rounded so the tile has a whole size. A 150 button gets 50-unit tiles, since 49.5 rounds up,
    // at offsets of 27, which leaves 4 units between them.
    const float tile = std::round(size * 0.33f);
    const float offset = tile * 0.54f;
    for (int k = 0; k < 4; ++k) {
        // Fills the top row, then the bottom one, left to right: red, yellow, cyan, green.
        const Vector2 at{k % 2 == 0 ? -offset : offset, k < 2 ? offset : -offset};
        auto* image = AddRect(&button->gameObject(), "Tile" + std::to_string(k + 1), at, {tile, tile})
                          ->gameObject()
                          .AddComponent<Image>();
        image->SetSprite(artSet.setting.GetDataByType(preview[k]).icon);
        // The tiles lie over the button; as raycast targets they would take the press meant for
        // it.
        image->SetRaycastTarget(false);
    }
    // A child of the parent, not of the button, so its position is worked out from the button's:
    // for size 150 at y -34 the label is centred at -34 - 75 - 26 = -135.
    AddLabel(parent, name + "Label", label, {position.x, position.y - size / 2 - 26}, {size + 40, 40}, 28,
             HudStyle::SUBTLE);
    return button;
}

// In the order of the art set array; the pause popup and the menu both index the two with the same
// k.
const char* const ART_SET_NAMES[] = {"Glossy", "Flat", "Gems"};

// The popup before it is wired. The references still lack the display and the menu, which
// BuildDisplay fills in, and resume is kept because the screen manager needs it as the popup's
// back-key control.
struct PausePopupParts {
    GUIPausePopup* popup = nullptr;
    GUIPausePopup::References references;
    Button* resume = nullptr;
};

PausePopupParts BuildPausePopup(GameObject* canvas, const std::array<TileArtSet, 3>& artSets) {
    PausePopupParts parts;
    GameObject* object = &AddStretch(canvas, "PausePopup")->gameObject();
    // Added before the controls, because their handlers are bound to it.
    GUIPausePopup* popup = parts.popup = object->AddComponent<GUIPausePopup>();
    GUIPausePopup::References& refs = parts.references;
    // Starts fully transparent and lies beside the container, not in it, so the container's canvas
    // group does not act on it.
    refs.shadowImage = AddCover(object, "PauseShadow", Color{0, 0, 0, 0});

    const Vector2 size{580, 740};
    refs.containerRect = AddRect(object, "PauseContainer", {0, 0}, size);
    GameObject* container = &refs.containerRect->gameObject();
    refs.containerCanvasGroup = container->AddComponent<CanvasGroup>();
    AddFramedPanel(container, "PausePanel", {0, 0}, size, 40);
    AddLabel(container, "PauseTitle", "PAUSED", {0, 292}, {500, 80}, 56, HudStyle::TEXT);
    parts.resume = AddIconButton(container, "PauseResumeButton", HudIcon::Play, "Resume", {0, 176},
                                 {440, 116}, HudStyle::ACCENT, Bind(popup, &GUIPausePopup::Resume));
    AddLabel(container, "PauseNewGameLabel", "NEW GAME", {0, 80}, {500, 40}, 28, HudStyle::SUBTLE);
    // Handler k goes with art set k and name k, so a change to one order has to be made in the
    // others too.
    void (GUIPausePopup::*const replays[])() = {&GUIPausePopup::Replay, &GUIPausePopup::Replay2,
                                                &GUIPausePopup::Replay3};
    // Places the buttons at x -172, 0 and 172.
    for (int k = 0; k < 3; ++k)
        AddArtSetButton(container, "PauseReplay" + std::to_string(k + 1) + "Button",
                        {-172.0f + 172.0f * k, -34}, 150, artSets[size_t(k)], ART_SET_NAMES[k],
                        Bind(popup, replays[k]));
    AddIconButton(container, "PauseMenuButton", HudIcon::Boards, "Boards", {-130, -270}, {240, 100},
                  HudStyle::CONTROL, Bind(popup, &GUIPausePopup::OpenMenu));
    // The last argument receives the button's icon image, so the popup can be given it along with
    // the two sound sprites.
    AddIconButton(container, "PauseSoundButton", HudIcon::SoundOn, "Sound", {130, -270}, {240, 100},
                  HudStyle::CONTROL, Bind(popup, &GUIPausePopup::SwitchSound), &refs.soundImage);
    refs.soundOnSprite = IconSprite(HudIcon::SoundOn, 56);
    refs.soundOffSprite = IconSprite(HudIcon::SoundOff, 56);
    return parts;
}

// The replay button travels with the screen because BuildScreens registers it as the control the
// back key presses.
struct GameOverParts {
    GUIGameOver* screen = nullptr;
    Button* replay = nullptr;
};

GameOverParts BuildGameOver(GameObject* canvas) {
    GameObject* object = &AddStretch(canvas, "GameOver")->gameObject();
    // Sits on the outer object, which stays active; what the player sees is the background and the
    // container below it, and those are switched off at the end.
    auto* screen = object->AddComponent<GUIGameOver>();
    GUIGameOver::References refs;
    refs.backgroundImage = AddCover(object, "GameOverBackground", Color{0.05f, 0.06f, 0.11f, 0.9f});
    GameObject* container = refs.container = &AddStretch(object, "GameOverContainer")->gameObject();
    AddLabel(container, "GameOverTitle", "GAME OVER", {0, 410}, {660, 100}, 72, HudStyle::TEXT);

    GameObject* panel = &AddFramedPanel(container, "GameOverPanel", {0, 40}, {560, 520}, 40)->gameObject();
    AddLabel(panel, "GameOverScoreLabel", "SCORE", {0, 196}, {400, 40}, 30, HudStyle::SUBTLE);
    refs.currentScoreText = AddLabel(panel, "GameOverScore", "0", {0, 110}, {520, 130}, 120, HudStyle::TEXT);
    AddPanel(panel, "GameOverDivider", {0, 12}, {440, 4}, 2, HudStyle::PANEL_EDGE);
    // Made at 120 and scaled by 0.7, so it shows at 84 units.
    Image* crown = AddIcon(panel, "GameOverCrown", HudIcon::Crown, {0, -62}, 120, HudStyle::GOLD);
    crown->gameObject().SetLocalScale({0.7f, 0.7f, 1});
    refs.crownRect = crown->gameObject().GetComponent<RectTransform>();
    AddLabel(panel, "GameOverBestLabel", "BEST", {0, -128}, {300, 36}, 28, HudStyle::SUBTLE);
    refs.highScoreText = AddLabel(panel, "GameOverHighScore", "0", {0, -188}, {500, 76}, 64, HudStyle::GOLD);

    // The panel is 520 high, so its top edge is at 260; a badge centred at 262 and 58 high
    // straddles that edge, from 233 to 291.
    Image* badge = AddPanel(panel, "GameOverNewBest", {0, 262}, {270, 58}, 29, HudStyle::GOLD);
    AddLabel(&badge->gameObject(), "GameOverNewBestLabel", "NEW BEST!", {0, 0}, {270, 58}, 32,
             HudStyle::BACKGROUND);
    refs.newBestBadge = &badge->gameObject();

    // Looks the game up when pressed: the GameManager is created after this screen, so there is
    // none to bind to yet.
    Button* replay =
        AddIconButton(container, "GameOverReplayButton", HudIcon::Replay, "Play again", {0, -340}, {470, 124},
                      HudStyle::ACCENT, [] { GameManager::Instance()->ReplayAfterGameOver(); });
    // Hidden in three steps, since the badge is shown apart from the rest and the background lies
    // outside the container.
    badge->gameObject().SetActive(false);
    container->SetActive(false);
    refs.backgroundImage->SetEnabled(false);
    screen->SetReferences(refs);
    return {screen, replay};
}

// Has a canvas of its own, so that it can be ordered between the panels and the menu, and passes
// that canvas to GUIWaiting together with the shadow and the text.
GUIWaiting* BuildWaiting(Engine& engine) {
    Canvas* canvas = AddScreenCanvas(engine, "Waiting", WAITING_ORDER);
    GameObject* object = &canvas->gameObject();
    auto* waiting = object->AddComponent<GUIWaiting>();
    Image* shadow = AddCover(object, "WaitingShadow", Color{0, 0, 0, 0});
    // Left-aligned from a fixed point, so the growing dots do not shift the word.
    Text* message = AddLabel(object, "WaitingText", "Loading.", {22, 0}, {260, 64}, 46, HudStyle::TEXT, true,
                             TextAlign::MiddleLeft);
    waiting->SetReferences({shadow, message, canvas});
    // Added after the contents, as on the other screen canvases that have one.
    object->AddComponent<CanvasResize>();
    return waiting;
}

}  // namespace

GUILoading* BuildLoading(Engine& engine, bool overGamePlay) {
    // The boot's screen lies over the game's own: the player sees one bar, never one restarting.
    Canvas* canvas = AddScreenCanvas(engine, "Loading", overGamePlay ? BOOT_LOADING_ORDER : LOADING_ORDER);
    GameObject* object = &canvas->gameObject();
    auto* loading = object->AddComponent<GUILoading>();
    GUILoading::References refs;
    // Holds everything the screen shows, while GUILoading itself sits on the canvas object above
    // it.
    refs.container = &AddStretch(object, "LoadingContainer")->gameObject();
    AddCover(refs.container, "LoadingBackground", HudStyle::BACKGROUND);
    TextureStore& textures = engine.textures();
    refs.logoImage =
        AddRect(refs.container, "LoadingLogo", {0, 190}, {280, 280})->gameObject().AddComponent<Image>();
    // Painted at 280 pixels for a 280-unit rectangle, one pixel to a canvas unit.
    refs.logoImage->SetSprite(HudSprite(textures, LogoTexture(textures, 280)));
    AddLabel(refs.container, "LoadingTitle", "TOLM", {0, -10}, {600, 130}, 112, HudStyle::TEXT);
    AddLabel(refs.container, "LoadingTagline", "fill a line, clear a line", {0, -92}, {600, 44}, 30,
             HudStyle::SUBTLE, false);
    AddPanel(refs.container, "LoadingTrack", {0, -250}, {440, 24}, 12, HudStyle::CONTROL);
    // Same place, size and radius as the track below it, so a full bar covers the track exactly.
    refs.progressImage = AddPanel(refs.container, "LoadingFill", {0, -250}, {440, 24}, 12, HudStyle::ACCENT);
    // As a filled image it shows a part of its shape, growing from the left, instead of being
    // stretched, so the rounded left end keeps its form.
    refs.progressImage->SetType(Image::Type::Filled);
    refs.progressImage->SetFillMethod(Image::FillMethod::Horizontal);
    refs.progressImage->SetFillOrigin(Image::FillOrigin::Left);
    loading->SetReferences(refs);
    object->AddComponent<CanvasResize>();
    return loading;
}

namespace {

// The cover starts both transparent and disabled; the display gets the image and has to enable it
// before it can show.
Image* BuildTransition(Engine& engine) {
    Canvas* canvas = AddScreenCanvas(engine, "Transition", TRANSITION_ORDER);
    Image* cover = AddCover(&canvas->gameObject(), "TransitionCover", Color{0, 0, 0, 0});
    cover->SetEnabled(false);
    return cover;
}

// Like PausePopupParts: the display is still missing from the references, and close is kept for
// the screen manager.
struct MenuParts {
    GUIMenu* menu = nullptr;
    GUIMenu::References references;
    Button* close = nullptr;
};

MenuParts BuildMenu(Engine& engine, const std::array<TileArtSet, 3>& artSets) {
    GameObject* object = engine.CreateObject("Menu");
    // A panel 660 units wide comes to 660 * 11 / 720, about 10.08 world units, so it fits the 11
    // that are in view.
    const float s = MENU_WORLD_UNITS_PER_CANVAS_UNIT;
    object->SetLocalScale({s, s, 1});
    auto* canvas = object->AddComponent<Canvas>();
    canvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    canvas->SetSortingOrder(MENU_ORDER);
    // A world-space canvas takes its size from here; this one gets no CanvasResize.
    canvas->rectTransform()->SetSizeDelta(REFERENCE_RESOLUTION);
    MenuParts parts;
    GUIMenu* menu = parts.menu = object->AddComponent<GUIMenu>();
    GUIMenu::References& refs = parts.references;
    refs.menuCanvas = canvas;
    // Far larger than any screen: the menu's shadow dims the whole view.
    refs.shadowImage =
        AddRect(object, "MenuShadow", {0, 0}, {4000, 4000})->gameObject().AddComponent<Image>();
    // Dark from the start, unlike the pause popup's shadow, because the whole menu object is
    // switched off while it is closed.
    refs.shadowImage->SetColor(Color{0, 0, 0, 0.7f});

    GameObject* panel = &AddFramedPanel(object, "MenuPanel", {0, 0}, {660, 1060}, 44)->gameObject();
    AddLabel(panel, "MenuTitle", "NEW GAME", {0, 458}, {480, 80}, 54, HudStyle::TEXT);
    parts.close = AddIconButton(panel, "MenuCloseButton", HudIcon::Close, "", {262, 458}, {84, 84},
                                HudStyle::CONTROL, Bind(menu, &GUIMenu::Close));
    AddLabel(panel, "MenuBoardsLabel", "BOARDS", {0, 372}, {500, 40}, 28, HudStyle::SUBTLE);
    // Ties a button's name and label to the menu method it calls, so adding a board takes one row
    // here and a higher loop bound below.
    struct Entry {
        const char* name;
        const char* label;
        void (GUIMenu::*handler)();
    };
    const Entry boards[] = {{"MenuEmptyButton", "Empty", &GUIMenu::Replay},
                            {"MenuBeginnerButton", "Beginner", &GUIMenu::ReplayBeginer},
                            {"MenuMaster1Button", "Master 1", &GUIMenu::ReplayMaster1},
                            {"MenuMaster2Button", "Master 2", &GUIMenu::ReplayMaster2},
                            {"MenuMaster3Button", "Master 3", &GUIMenu::ReplayMaster3},
                            {"MenuMaster4Button", "Master 4", &GUIMenu::ReplayMaster4},
                            {"MenuMaster5Button", "Master 5", &GUIMenu::ReplayMaster5},
                            {"MenuMaster6Button", "Master 6", &GUIMenu::ReplayMaster6},
                            {"MenuMaster7Button", "Master 7", &GUIMenu::ReplayMaster7}};
    for (int k = 0; k < 9; ++k) {
        // Three to a row: k % 3 picks the column and the whole-number k / 3 the row. Entry 5,
        // Master 4, lands at (204, 186).
        const Vector2 at{-204.0f + 204.0f * float(k % 3), 292.0f - 106.0f * float(k / 3)};
        Button* button = AddButton(panel, boards[k].name, at, {188, 92}, 26, HudStyle::CONTROL,
                                   Bind(menu, boards[k].handler));
        AddLabel(&button->gameObject(), std::string(boards[k].name) + "Label", boards[k].label, {0, 0},
                 {188, 92}, 32, HudStyle::TEXT);
    }
    AddLabel(panel, "MenuArtLabel", "TILE STYLE", {0, -22}, {500, 40}, 28, HudStyle::SUBTLE);
    // Matched by index with the art sets and their names, as the replay handlers of the pause
    // popup are.
    void (GUIMenu::*const arts[])() = {&GUIMenu::ReplayWithArtVer1, &GUIMenu::ReplayWithArtVer2,
                                       &GUIMenu::ReplayWithArtVer3};
    for (int k = 0; k < 3; ++k)
        AddArtSetButton(panel, "MenuArt" + std::to_string(k + 1) + "Button", {-204.0f + 204.0f * k, -136},
                        160, artSets[size_t(k)], ART_SET_NAMES[k], Bind(menu, arts[k]));
    // Hands its icon image back through refs.soundImage, as the pause popup's sound button does.
    AddIconButton(panel, "MenuSoundButton", HudIcon::SoundOn, "Sound", {0, -350}, {300, 100},
                  HudStyle::CONTROL, Bind(menu, &GUIMenu::SwitchSound), &refs.soundImage);
    AddLabel(panel, "MenuHint", "Each choice starts a new game", {0, -446}, {600, 40}, 28, HudStyle::SUBTLE,
             false);
    refs.soundOnSprite = IconSprite(HudIcon::SoundOn, 56);
    refs.soundOffSprite = IconSprite(HudIcon::SoundOff, 56);
    // Switched off after its children are built; its references are set later, in BuildDisplay,
    // while it is still inactive.
    object->SetActive(false);
    return parts;
}

// A recipe rather than an object: the function makes a fresh score under the parent it is given,
// and captures nothing, so the template can be kept for as long as it is needed.
ObjectTemplate FloatingScoreTemplate() {
    return {"FloatingScore", [](GameObject* parent) {
                GameObject* object = Engine::Get().CreateObject("FloatingScore", parent);
                auto* text = object->AddComponent<TextMesh>();
                text->SetFontSize(1.1f);
                text->SetBold(true);
                text->SetColor(HudStyle::TEXT);
                // Between the header at 100 and the panels at 200, so a rising score passes over
                // the header but stays beneath an open popup.
                text->SetSortingOrder(FLOATING_SCORE_ORDER);
                // The text is fully set up before FloatingScore receives it.
                object->AddComponent<FloatingScore>()->SetReferences(text);
                return object;
            }};
}

// Meant for a new library: the score colours are appended, so a second call would list each type
// twice.
void FillColorSettings(HudLibrary& library) {
    // Starts at 1 and includes the last playable colour, so the type with value 0 gets no entry.
    for (int type = 1; type <= PLAYABLE_COLOUR_COUNT; ++type) {
        const Color base = TileBaseColor(GridElementType(type));
        // Moves the tile's colour 40 percent of the way to white: a channel at 0.2 becomes 0.2 +
        // 0.8 * 0.4 = 0.52.
        library.floatingScoreColors.elements.push_back(
            {GridElementType(type), Color::Lerp(base, Color::White(), 0.4f)});
    }
    library.highlightTextColors.elements = {
        {HighlightTextType::GOOD, Color::Rgb(120, 220, 255), Color::Rgb(220, 246, 255)},
        {HighlightTextType::COOL, Color::Rgb(120, 240, 140), Color::Rgb(230, 255, 200)},
        {HighlightTextType::EXCELLENT, Color::Rgb(255, 176, 40), Color::Rgb(255, 240, 150)}};
}

// Sets the priority before the caller registers the screen. The show and hide actions are left for
// the caller to fill in.
PanelScreen* AddPanelScreen(GameObject& object, ScreenMgr::LayerPriority priority) {
    auto* screen = object.AddComponent<PanelScreen>();
    screen->layerPriority = priority;
    return screen;
}

// The panels on the screen manager, so that the back key, their order and one over another follow
// its rules. In play the back key presses the pause button; on the pause popup it resumes, on the
// menu it goes back to the pause popup, on the game-over screen it plays again; while the game
// waits for an advertisement it does nothing.
ScreenMgr::ScreenManager* BuildScreens(Engine& engine, const HudHeader& header, const PausePopupParts& pause,
                                       const MenuParts& menu, const GameOverParts& gameOver,
                                       GUIWaiting* waiting, GameDisplay::References& refs) {
    using ScreenMgr::LayerPriority;
    GameObject* object = engine.CreateObject("Screens");
    auto* screens = object->AddComponent<ScreenMgr::ScreenManager>();
    // Whatever the player last touched, the back key reaches the current screen's cancel control,
    // and presses it at once: a back key is not a gamepad moving a focus.
    screens->alwaysOnSelection = true;
    screens->instantCancelButton = true;

    // Stands for the game with no panel open; it has no picture of its own and serves as the
    // manager's default screen.
    PanelScreen* play = AddPanelScreen(*engine.CreateObject("Play", object), LayerPriority::Normal);
    screens->defaultScreen = play->HandleAs<ScreenMgr::BaseScreen>();
    // The last argument is the control the back key presses on that screen, here the pause button.
    ScreenMgr::RegisterScreen(*screens, *play, header.pauseButton);
    // The pause button lies in the header, not under the play screen: its trigger is wired here.
    if (header.pauseButton)
        header.pauseButton->gameObject().AddComponent<ScreenMgr::CancelTrigger>()->SetCancelAction(
            [play = play->HandleAs<PanelScreen>()] {
                if (play) play->Cancel();
            });

    GUIPausePopup* popup = pause.popup;
    refs.pausePopupScreen = AddPanelScreen(popup->gameObject(), LayerPriority::Popup);
    // A plain pointer is enough in these actions: the popup is a component of the same object as
    // its screen.
    refs.pausePopupScreen->show = [popup] { popup->Show(); };
    // Passes the callback on, so the popup itself reports when it has finished hiding.
    refs.pausePopupScreen->hide = [popup](std::function<void()> hidden) { popup->Hide(std::move(hidden)); };
    ScreenMgr::RegisterScreen(*screens, *refs.pausePopupScreen, pause.resume);

    GUIMenu* panel = menu.menu;
    refs.menuScreen = AddPanelScreen(panel->gameObject(), LayerPriority::Popup);
    refs.menuScreen->show = [panel] { panel->Show(); };
    // GUIMenu::Hide takes no callback, so the report is made right after it returns. Without that
    // call the manager would not hear that the menu is hidden.
    refs.menuScreen->hide = [panel](std::function<void()> hidden) {
        panel->Hide();
        hidden();
    };
    ScreenMgr::RegisterScreen(*screens, *refs.menuScreen, menu.close);

    // Shown by the display with the final scores; above the popups.
    GUIGameOver* over = gameOver.screen;
    refs.gameOverScreen = AddPanelScreen(over->gameObject(), LayerPriority::High);
    // The same immediate report as for the menu, since this Hide takes no callback either.
    refs.gameOverScreen->hide = [over](std::function<void()> hidden) {
        over->Hide();
        hidden();
    };
    ScreenMgr::RegisterScreen(*screens, *refs.gameOverScreen, gameOver.replay);

    refs.waitingScreen = AddPanelScreen(waiting->gameObject(), LayerPriority::Alert);
    refs.waitingScreen->show = [waiting] { waiting->Show(); };
    refs.waitingScreen->hide = [waiting](std::function<void()> hidden) { waiting->Hide(std::move(hidden)); };
    // No control is given, which is why the back key has nothing to press while the game waits.
    ScreenMgr::RegisterScreen(*screens, *refs.waitingScreen, nullptr);

    // refs was passed by reference, so the manager and the screens stored above reach the display
    // through it.
    refs.screens = screens;
    return screens;
}

}  // namespace

// Returns the header's rectangles, pause button and score controller, since the display that
// places them and answers the button is built later.
HudHeader BuildHeader(Engine& engine) {
    Canvas* canvas = AddScreenCanvas(engine, "HudCanvas", HUD_ORDER);
    GameObject* object = &canvas->gameObject();
    // The header's items hang under the safe top, which hangs under the safe area, so they follow
    // both when those are adjusted.
    GameObject* safeArea = &CanvasResize::AddSafeArea(*object)->gameObject();
    GameObject* safeTop = &CanvasResize::AddSafeTop(*safeArea)->gameObject();
    HudHeader header;

    // Placed for the screen by the display; authored at the 9:16 places.
    header.highScoreRect = AddRect(safeTop, "HighScore", {-114, 575}, {240, 64});
    // The crown and the number are children of one rectangle, so moving that rectangle moves them
    // together.
    GameObject* best = &header.highScoreRect->gameObject();
    AddIcon(best, "HighScoreCrown", HudIcon::Crown, {-92, 2}, 48, HudStyle::GOLD);
    Text* bestText = AddLabel(best, "HighScoreText", "0", {28, 0}, {184, 64}, 42, HudStyle::GOLD, true,
                              TextAlign::MiddleLeft);
    header.scoreRect = AddRect(safeTop, "Score", {0, 475}, {440, 116});
    Text* scoreText = AddLabel(&header.scoreRect->gameObject(), "CurrentScoreText", "0", {0, 0}, {440, 116},
                               96, HudStyle::TEXT);
    // Has no action yet: the display it should call does not exist, and BuildDisplay binds it.
    header.pauseButton = AddIconButton(safeTop, "PauseButton", HudIcon::Pause, "", {222, 577}, {100, 100},
                                       HudStyle::CONTROL, {});
    header.pauseButtonRect = header.pauseButton->gameObject().GetComponent<RectTransform>();

    header.score = object->AddComponent<ScoreController>();
    header.score->Configure(scoreText, bestText);
    object->AddComponent<CanvasResize>();
    return header;
}

HudDisplay BuildDisplay(Engine& engine, const HudHeader& header, Camera* camera,
                        const std::array<TileArtSet, 3>& artSets) {
    auto* library = engine.CreateObject("HudLibrary")->AddComponent<HudLibrary>();
    FillColorSettings(*library);

    // The pause popup and the game-over screen share this canvas and its order; the other panels
    // have canvases of their own, which lets their orders differ.
    Canvas* panels = AddScreenCanvas(engine, "DisplayCanvas", PANELS_ORDER);
    PausePopupParts pause = BuildPausePopup(&panels->gameObject(), artSets);
    const GameOverParts gameOver = BuildGameOver(&panels->gameObject());
    panels->gameObject().AddComponent<CanvasResize>();
    GUIWaiting* waiting = BuildWaiting(engine);
    MenuParts menu = BuildMenu(engine, artSets);
    GUILoading* loading = BuildLoading(engine, false);
    Image* transition = BuildTransition(engine);

    // Lives on the panels' canvas object and is added before any references are completed, because
    // the pause popup and the menu both need a pointer to it.
    auto* display = panels->gameObject().AddComponent<GameDisplay>();
    GameDisplay::References refs;
    refs.camera = camera;
    refs.loading = loading;
    refs.pausePopup = pause.popup;
    refs.gameOver = gameOver.screen;
    refs.transitionImage = transition;
    refs.waiting = waiting;
    refs.menu = menu.menu;
    refs.floatingScoreTemplate = FloatingScoreTemplate();
    refs.floatingScoreParent = engine.CreateObject("FloatingScores");
    refs.highscoreRect = header.highScoreRect;
    refs.scoreRect = header.scoreRect;
    refs.pauseButtonRect = header.pauseButtonRect;

    // Closes the circle: both panels now exist, so the popup can be told of the display and the
    // menu. The references are moved out, and later code reads just the popup and resume from
    // these parts.
    pause.references.display = display;
    pause.references.menu = menu.menu;
    pause.popup->SetReferences(std::move(pause.references));
    menu.references.display = display;
    menu.menu->SetReferences(std::move(menu.references));
    // Gives the header's button the action it was built without.
    if (header.pauseButton) header.pauseButton->onClick = Bind(display, &GameDisplay::ShowPausePopup);

    // Has to come before refs is moved into the display, because it adds the screens to refs.
    ScreenMgr::ScreenManager* screens = BuildScreens(engine, header, pause, menu, gameOver, waiting, refs);
    display->SetReferences(std::move(refs));
    // The library goes back to the scene as well, which hands the game pointers to its colour
    // settings.
    return {display, library, pause.popup, menu.menu, screens};
}

}  // namespace Tolm
