// The tutorial's steps and its overlay: loads the prepared steps into a queue, logs how far the
// player got, dims the screen around the target cells and loops a hand from the piece to them.
#pragma once
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/BaseBehaviour.h"
#include "engine/Math.h"
#include "flow/TutorialData.h"

namespace Tolm {

class GameObject;
class RectTransform;
class Text;

class TutorialController final : public BaseBehaviour {
public:
    // The overlay as the scene assembly builds it. Every part lives as long as the scene.
    struct References {
        GameObject* tutorialLayout = nullptr;         // the whole overlay, world units scaled to pixels
        RectTransform* highlightRectTrans = nullptr;  // the frame around the targets
        RectTransform* maskRectTrans =
            nullptr;  // the dimming between the cells and the raised ones, up to the board's top
        RectTransform* coverRectTrans = nullptr;   // the dimming above that, over the header
        RectTransform* handRectTrans = nullptr;    // the pointing hand, pivot at the fingertip
        RectTransform* circleRectTrans = nullptr;  // the ring under the fingertip
        Text* messageText = nullptr;               // the step's line, below the board
        GameObject* messageLayer = nullptr;        // the line's layer, under the hand
        GameObject* messageOverHeader = nullptr;   // a layer above the header's cover
        GameObject* board = nullptr;               // where the header cover and the line go
        float frameOutset = 0;                     // pixels the frame reaches outside the targets
    };
    void SetReferences(const References& references) { m_References = references; }

    // The step resources, in step order; a scene may list others.
    std::vector<std::string> TUTORIAL_FILE_NAME_LIST = {
        "Board_Tutorial_1", "Board_Tutorial_2", "Board_Tutorial_3", "Board_Tutorial_4", "Board_Tutorial_5"};

    int tutorialLeftCount() const { return int(m_TutorialQueue.size()); }
    bool isShown() const;
    bool isHandShown() const;
    // The overlay's frame, in its own pixels: where it is and how large.
    Vector2 highlightPosition() const;
    Vector2 highlightSize() const;

    // Hides the overlay and, when the tutorial is due, logs its start and loads the steps.
    void Configure();
    // Logs the step events by how many steps are left and takes the next one off the queue.
    std::optional<TutorialData> GetTutorial();
    // What lies around the step's line, as world heights. The line stays below the cells where
    // it clears the pieces and the bottom inset; else it goes below the pieces, else between the
    // score and the cells.
    struct MessageRoom {
        std::optional<Rect> tray;                                     // the pieces where they rest
        float safeBottom = -std::numeric_limits<float>::infinity();   // the lowest height clear of an inset
        float headerBottom = std::numeric_limits<float>::infinity();  // the score's lower edge
    };
    // The line's centre below the cells, and below the pieces when it goes there.
    static constexpr float TEXT_BELOW_CELLS = 0.85f;

    // The frame at the target (world), width × height pixels; the piece is not used here.
    void Show(Vector2 target, Vector2 piece, float width, float height, const std::string& text,
              const MessageRoom& room);
    const Text* messageText() const { return m_References.messageText; }
    void Hide();
    void ShowAnimation(Vector2 piece);
    void HideAnimation();

protected:
    void ReleaseReferences() override;

private:
    enum class MessagePlace { BelowCells, BelowTray, AboveCells };
    struct MessageSpot {
        MessagePlace place = MessagePlace::BelowCells;
        float y = 0;  // the line's centre
    };
    // World heights; `half`: half the line's height; `frameOutset`: how far the frame reaches
    // outside the targets.
    static MessageSpot PlaceMessage(const MessageRoom& room, float cellsBottom, float cellsTop,
                                    float frameOutset, float half);
    // The overlay's units are the screen's pixels wherever the camera looks.
    void FitToCamera();

    References m_References;
    std::deque<TutorialData> m_TutorialQueue;
};

}  // namespace Tolm
