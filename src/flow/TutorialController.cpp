/*
 * Hands out tutorial steps from a queue and draws the overlay that explains them. Configure fills
 * the queue, GetTutorial empties it one step at a time, and Show and ShowAnimation put a step on
 * screen at positions the caller supplies. The overlay is laid out in pixels and scaled to world
 * units, so Show takes the frame's size in pixels but its position in world units. Without the
 * layout object Show does nothing; other missing parts are passed over.
 */
#include "flow/TutorialController.h"

#include "core/GridTypes.h"
#include "engine/Engine.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Resources.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "services/AnalyticsHelper.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

constexpr const char* HAND_ANIMATION_ID = "hand_animation_seq";
// The header cover starts a little above the cells, over the board's rim.
constexpr float COVER_ABOVE_CELLS = 0.3f;

}  // namespace

bool TutorialController::isShown() const {
    return m_References.tutorialLayout && m_References.tutorialLayout->activeInHierarchy();
}

bool TutorialController::isHandShown() const {
    return m_References.handRectTrans && m_References.handRectTrans->gameObject().activeInHierarchy();
}

Vector2 TutorialController::highlightPosition() const {
    return m_References.highlightRectTrans
               ? m_References.highlightRectTrans->gameObject().localPosition().xy()
               : Vector2{};
}

Vector2 TutorialController::highlightSize() const {
    return m_References.highlightRectTrans ? m_References.highlightRectTrans->sizeDelta() : Vector2{};
}

// Clearing the queue before the preference check means a repeated call cannot stack the steps
// twice, and a player who is not due the tutorial is left with an empty queue. A missing resource
// is passed over silently, a malformed one is logged, and the remaining steps still load.
void TutorialController::Configure() {
    if (m_References.tutorialLayout) m_References.tutorialLayout->SetActive(false);
    HideAnimation();
    m_TutorialQueue.clear();
    if (!PrefsUtils::GetBool(Consts::PREFS_CAN_SHOW_TUTORIAL) ||
        PrefsUtils::GetBool(Consts::PREFS_SHOWN_TUTORIAL))
        return;
    AnalyticsHelper::LogEvent("start_tutorial");
    for (const std::string& name : TUTORIAL_FILE_NAME_LIST) {
        const std::optional<std::string> text = engine().resources().LoadText(name);
        if (!text) continue;
        std::string error;
        std::optional<TutorialData> step = ReadTutorialData(*text, error);
        if (!step) {
            Logger::LogError("Tutorial: step " + name + " skipped: " + error);
            continue;
        }
        m_TutorialQueue.push_back(std::move(*step));
    }
}

// The events follow from the queue length before the pop. With all five default steps loaded, the
// first call sees 5 and logs the start of step 1, the second sees 4 and logs its finish and the
// start of step 2, the third sees 3 and does the same for steps 2 and 3; later calls log nothing.
// An empty queue gives nullopt.
std::optional<TutorialData> TutorialController::GetTutorial() {
    const int names = int(TUTORIAL_FILE_NAME_LIST.size());
    const int left = tutorialLeftCount();
    if (left == names) {
        AnalyticsHelper::LogEvent("tut_step1_start");
    } else if (left == names - 1) {
        AnalyticsHelper::LogEvent("tut_step1_finish");
        AnalyticsHelper::LogEvent("tut_step2_start");
    } else if (left == names - 2) {
        AnalyticsHelper::LogEvent("tut_step2_finish");
        AnalyticsHelper::LogEvent("tut_step3_start");
    }
    if (m_TutorialQueue.empty()) return std::nullopt;
    TutorialData step = std::move(m_TutorialQueue.front());
    m_TutorialQueue.pop_front();
    return step;
}

// At 100 pixels per unit the scale becomes 0.01, so a frame 300 wide covers 3 world units. Show
// repeats this each time, so a changed camera scale is picked up.
void TutorialController::FitToCamera() {
    const Camera* camera = Camera::main();
    if (!camera || !m_References.tutorialLayout) return;
    const float unitsPerPixel = 1.0f / camera->pixelsPerUnit();
    m_References.tutorialLayout->SetLocalScale({unitsPerPixel, unitsPerPixel, 1});
}

// The returned height is the line's centre, so half is subtracted before a lower bound is tested.
// With cellsBottom -5 and half 0.2 the centre is -5.85 and the lower edge -6.05: a tray top at
// -6.5 lets the line stay there, one at -6 does not.
TutorialController::MessageSpot TutorialController::PlaceMessage(const MessageRoom& room, float cellsBottom,
                                                                 float cellsTop, float frameOutset,
                                                                 float half) {
    const float trayTop = room.tray ? room.tray->yMax() : -std::numeric_limits<float>::infinity();
    const float belowCells = cellsBottom - TEXT_BELOW_CELLS;
    if (belowCells - half >= std::max(trayTop, room.safeBottom))
        return {MessagePlace::BelowCells, belowCells};
    if (room.tray) {
        const float belowTray = room.tray->y - TEXT_BELOW_CELLS;
        if (belowTray - half >= room.safeBottom) return {MessagePlace::BelowTray, belowTray};
    }
    // Between the score and the cells, off a frame round the top row; where they are too close
    // the dimmed score gives way, never the board.
    const float floor = cellsTop + frameOutset;
    // The midpoint is used unless the line would then cut into the frame. With floor 5.1 and half
    // 0.2, a header at 6.1 gives 5.6, while one at 5.3 gives a midpoint of 5.2 and the line is
    // lifted to 5.3.
    return {MessagePlace::AboveCells, std::max((floor + room.headerBottom) / 2, floor + half)};
}

void TutorialController::Show(Vector2 target, Vector2, float width, float height, const std::string& text,
                              const MessageRoom& room) {
    if (!m_References.tutorialLayout) return;
    FitToCamera();
    m_References.tutorialLayout->SetActive(true);
    if (RectTransform* frame = m_References.highlightRectTrans) {
        frame->gameObject().SetPosition({target.x, target.y, 0});
        frame->SetSizeDelta({width, height});
    }
    const GameObject* board = m_References.board;
    const float boardY = board ? board->position().y : 0;
    // The header's cover and the dimming below it meet at one edge, so nothing is dimmed twice.
    const Vector3 edge{0, boardY + GRID_SIZE * BLOCK_SIZE / 2 + COVER_ABOVE_CELLS, 0};
    if (RectTransform* cover = m_References.coverRectTrans) cover->gameObject().SetPosition(edge);
    if (RectTransform* mask = m_References.maskRectTrans) mask->gameObject().SetPosition(edge);
    if (Text* line = m_References.messageText) {
        line->SetText(text);
        line->gameObject().SetActive(!text.empty());
        const Camera* camera = Camera::main();
        // Font size and frame outset are in pixels, while PlaceMessage compares world heights.
        // Without a main camera both shrink to zero.
        const float unitsPerPixel = camera ? 1 / camera->pixelsPerUnit() : 0;
        const MessageSpot spot =
            PlaceMessage(room, boardY - GRID_SIZE * BLOCK_SIZE / 2, boardY + GRID_SIZE * BLOCK_SIZE / 2,
                         m_References.frameOutset * unitsPerPixel, line->fontSize() / 2 * unitsPerPixel);
        // Above the cells the line is over the header, so it is drawn over the header's cover.
        GameObject* layer = spot.place == MessagePlace::AboveCells ? m_References.messageOverHeader
                                                                   : m_References.messageLayer;
        if (layer && line->gameObject().parent() != layer) line->gameObject().SetParent(layer);
        line->gameObject().SetPosition({0, spot.y, 0});
    }
}

void TutorialController::Hide() {
    HideAnimation();
    if (m_References.tutorialLayout) m_References.tutorialLayout->SetActive(false);
}

void TutorialController::ShowAnimation(Vector2 piece) {
    RectTransform* handRect = m_References.handRectTrans;
    if (!handRect) return;
    // Ending the previous loop first keeps two sequences from driving the same hand.
    Tweens::Kill(HAND_ANIMATION_ID);
    GameObject* hand = &handRect->gameObject();
    hand->SetActive(true);
    const Vector3 start{piece.x + 1, piece.y - 1, 0};
    const Vector3 onPiece{piece.x, piece.y, 0};
    hand->SetPosition(start);
    hand->SetLocalScale(Vector3::one());
    GameObject* ring = m_References.circleRectTrans ? &m_References.circleRectTrans->gameObject() : nullptr;
    if (ring) ring->SetLocalScale(Vector3::zero());
    const Vector3 frame =
        m_References.highlightRectTrans ? m_References.highlightRectTrans->gameObject().position() : onPiece;

    // One round lasts 2.75 seconds: reach the piece, press, drag to the frame, let go, return.
    // Each joined ring tween runs alongside the hand's scale tween appended just before it, so the
    // ring grows with the press and vanishes with the release; that is why it has to start at zero
    // scale.
    SequenceHandle sequence = Tweens::CreateSequence();
    sequence.SetId(HAND_ANIMATION_ID).SetTarget(hand).SetLoops(-1);
    sequence.Append(Tweens::Move(hand, onPiece, 0.5f));
    sequence.Append(Tweens::Scale(hand, 0.9f, 0.25f).SetEase(Ease::OutBack));
    if (ring) sequence.Join(Tweens::Scale(ring, 1, 0.25f));
    sequence.Append(Tweens::Move(hand, frame, 0.75f));
    sequence.Append(Tweens::Scale(hand, 1, 0.25f).SetEase(Ease::OutBack));
    if (ring) sequence.Join(Tweens::Scale(ring, 0, 0.25f));
    sequence.Append(Tweens::Move(hand, start, 1.0f));
}

// The sequence repeats without end, so it has to be killed and not just hidden.
void TutorialController::HideAnimation() {
    Tweens::Kill(HAND_ANIMATION_ID);
    if (m_References.handRectTrans) m_References.handRectTrans->gameObject().SetActive(false);
}

void TutorialController::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, TUTORIAL_FILE_NAME_LIST, m_TutorialQueue);
}

}  // namespace Tolm
