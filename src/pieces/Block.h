// Block: one piece of the tray. It rests in its slot at half size, follows the finger while
// dragged, and either glides onto its board cells or flies back to the slot.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Pool.h"
#include "base/BaseBehaviour.h"
#include "engine/Tween.h"

namespace Tolm {

class GameObject;
class PlacementLoop;
class SpriteRenderer;

enum class MovingOffsetType : int32_t { FOLLOW_HIGH = 0, FOLLOW_LOW = 1, DEFAULT = 2 };

class Block final : public BaseBehaviour {
public:
    // Draw orders of the squares' sprites.
    static constexpr int SORTING_ORDER_RESTING = 35;
    static constexpr int SORTING_ORDER_HELD = 66;
    static constexpr int SORTING_ORDER_TUTORIAL = 65;

    // Scene assembly, through the spawner: where the piece asks whether the tutorial runs.
    void SetPlacementLoop(Handle<const PlacementLoop> loop) { m_PlacementLoop = std::move(loop); }

    GameObject* VTransform();
    const std::vector<GameObject*>& elements() const { return m_ElementTransforms; }
    const std::vector<SpriteRenderer*>& elementRenderers() const { return m_ElementRenderers; }
    const std::vector<GridCoordinate>& relativeGridCoordinates() const { return m_RelativeGridCoordinates; }
    const GridElementTypeData& typeData() const { return m_TypeData; }
    BlockAngle blockAngle() const { return m_Angle; }
    const std::string& id() const { return m_Id; }
    void SetId(std::string id) { m_Id = std::move(id); }
    int32_t numberId() const { return m_NumberId; }
    void SetNumberId(int32_t id) { m_NumberId = id; }
    bool canMove() const { return m_CanMove; }
    void SetCanMove(bool canMove) { m_CanMove = canMove; }
    // x, y: the centre of the squares' local positions; width, height: their extent.
    Rect blockRect() const { return m_BlockRect; }
    Vector3 originalPosition() const { return m_OriginalPosition; }
    Vector3 targetPosition() const { return m_TargetPosition; }
    bool isMoving() const { return m_ShouldMove; }
    // Picked up and following the finger: not let go, not on its way back or onto the board.
    bool isHeld() const;
    // Called every frame while the piece is held, after it has moved toward the finger, so
    // what is shown for it is worked out from where it really is.
    void SetOnHeldMoved(std::function<void(Block&)> onHeldMoved) { m_OnHeldMoved = std::move(onHeldMoved); }

    void Configure(BlockAngle rotation);
    static Vector2 GetChildLocalPositionByAngle(BlockAngle from, BlockAngle to, Vector2 position);
    void CalculateBlockRect();
    void ConfigureType(const GridElementTypeData& typeData);
    void SetOriginalPosition(Vector3 localPosition);
    void SetAndApplyOriginalPosition(Vector3 localPosition);
    void Reset();

    void HandleSelected(Vector3 worldPosition);
    void SetBlockMovingOffsetX(float offsetX) { m_MovingOffsetX = offsetX; }
    float GetMovingOffsetY();
    void HandleMoving(Vector3 worldPosition);
    void HandleRelease();
    void MoveBack();
    void MoveSwap();
    void ForceMoveBy(Vector3 offset);
    void PlaceBlock(Vector3 target, std::function<void()> onPlaced);

    void ScaleWithChildren(float pieceScale, float squareScale, float duration,
                           std::function<void()> onComplete = nullptr);
    void EnableForTouch(bool enabled);
    void ScaleSingleChild(int index, float scale);
    void Rotate90Degree();
    // Authoring step: centres the squares on the piece's origin and names them "Element".
    void ArrangeChildrenPositions();

protected:
    void LateUpdate() override;
    void ReleaseReferences() override;

private:
    void SetSquaresSortingOrder(int order);
    bool IsOnTutorialMode() const;
    void TweenTint(float duration);

    std::function<void()> m_OnPlacedBlock;
    std::function<void(Block&)> m_OnHeldMoved;
    GameObject* m_Transform = nullptr;  // the piece's own object
    std::vector<SpriteRenderer*> m_ElementRenderers;
    std::vector<GameObject*> m_ElementTransforms;  // children of the piece, live as long as it does
    std::vector<GridCoordinate> m_RelativeGridCoordinates;
    GridElementTypeData m_TypeData;
    BlockAngle m_Angle = BlockAngle::ANGLE_0;
    std::string m_Id;
    int32_t m_NumberId = -1;
    Rect m_BlockRect;
    Vector3 m_OriginalPosition;
    float m_MovingOffsetX = 0;
    bool m_HandMoving = false;
    bool m_ShouldMove = false;
    bool m_HandReleased = false;
    bool m_ShouldMoveBack = false;
    bool m_ShouldSwap = false;
    bool m_ShouldBePlaced = false;
    Vector3 m_LastTargetPosition;
    Vector3 m_TargetPosition;
    MovingOffsetType m_MovingOffsetType = MovingOffsetType::DEFAULT;
    bool m_CanMove = true;
    Handle<const PlacementLoop> m_PlacementLoop;
    TweenHandle m_TintTween;  // the first square's; all squares fade together
};

// The piece template of one shape: a piece object with a Block and one "Element" child per
// square (a sprite renderer at the tray's draw order), squares laid out from `squares` and
// centred on the piece's origin. The sprites come with ConfigureType.
ObjectTemplate MakeBlockTemplate(std::string name, std::vector<GridCoordinate> squares);

}  // namespace Tolm
