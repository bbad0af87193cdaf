/*
 * Moves, turns, scales and tints a piece built of child squares. The hand calls (HandleSelected,
 * HandleMoving, HandleRelease) and the decisions (MoveBack, MoveSwap, PlaceBlock) set a target and
 * flags; LateUpdate reads them each frame, picks a speed and takes the step. Configure collects
 * the renderers, grid offsets and bounds that the rest works on, so it has to run after the
 * squares are built and before the piece is played. Scaling and tinting run beside this as tweens.
 */
#include "pieces/Block.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "pieces/PlacementLoop.h"
#include "services/Consts.h"
#include "services/GlobalData.h"
#include "services/PrefsUtils.h"

namespace Tolm {

namespace {

constexpr float TRAY_SCALE = 0.5f;
constexpr float HELD_SQUARE_SCALE = 0.85f;
constexpr float MOVE_BACK_SCALE_TIME = 0.2f;
constexpr float SINGLE_SQUARE_SCALE_TIME = 0.1f;
constexpr float ENABLE_TINT_TIME = 0.5f;
constexpr float ENTRANCE_TIME = 0.5f;
constexpr float HAND_MOVING_THRESHOLD = 0.2f;
constexpr float MIN_HAND_MOVING_SPEED = 500.0f;
constexpr float ARRIVAL_SQR_DISTANCE = 0.05f;
constexpr Color DISABLED_TINT{0.6f, 0.6f, 0.6f, 1};

float SqrDistance(Vector3 a, Vector3 b) {
    const Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

// Without a placement loop (a piece on its own) there is no tutorial.
bool Block::IsOnTutorialMode() const {
    const PlacementLoop* loop = m_PlacementLoop.get();
    return loop && loop->isOnTutorialMode();
}

GameObject* Block::VTransform() {
    if (!m_Transform) m_Transform = &gameObject();
    return m_Transform;
}

// Turns the squares from the current m_Angle to the new one, so the old angle must stay in place
// until the loop is over. The three lists are rebuilt together in child order, so one index means
// the same square in each. Children without a sprite renderer are left out and not turned.
void Block::Configure(BlockAngle rotation) {
    m_ElementTransforms.clear();
    m_ElementRenderers.clear();
    m_RelativeGridCoordinates.clear();
    m_CanMove = true;
    const int order = IsOnTutorialMode() ? SORTING_ORDER_TUTORIAL : SORTING_ORDER_RESTING;
    Vector2 first;
    for (GameObject* child : VTransform()->children()) {
        auto* renderer = child->GetComponent<SpriteRenderer>();
        if (!renderer) continue;
        child->SetLocalScale(Vector3::one());
        const Vector3 local = child->localPosition();
        const Vector2 turned = GetChildLocalPositionByAngle(m_Angle, rotation, local.xy());
        child->SetLocalPosition({turned.x, turned.y, local.z});
        if (m_ElementTransforms.empty()) first = turned;
        m_ElementTransforms.push_back(child);
        m_ElementRenderers.push_back(renderer);
        renderer->SetSortingOrder(order);
        // Truncation as the offsets are whole cells; the squares sit on exact half or whole units.
        m_RelativeGridCoordinates.push_back({int32_t(turned.x - first.x), int32_t(turned.y - first.y)});
    }
    m_Angle = rotation;
    CalculateBlockRect();
}

// BlockAngle values are degrees and the turn is clockwise: going from 270 to 0 gives -270, then
// 90, which takes (1, 0) to (0, -1).
Vector2 Block::GetChildLocalPositionByAngle(BlockAngle from, BlockAngle to, Vector2 p) {
    int d = int(to) - int(from);
    if (d < 0) d += 360;
    switch (d) {
        case 90:
            return {p.y, -p.x};
        case 180:
            return {-p.x, -p.y};
        case 270:
            return {-p.y, p.x};
        default:
            return p;
    }
}

// The rectangle's x and y hold the centre, not a corner, and its size runs between square centres:
// one square has height 0, three in a column have height 2.
void Block::CalculateBlockRect() {
    if (m_ElementTransforms.empty()) return;
    Vector2 lo = m_ElementTransforms.front()->localPosition().xy();
    Vector2 hi = lo;
    for (const GameObject* square : m_ElementTransforms) {
        const Vector3 p = square->localPosition();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    m_BlockRect = {(hi.x + lo.x) / 2, (hi.y + lo.y) / 2, hi.x - lo.x, hi.y - lo.y};
}

void Block::ConfigureType(const GridElementTypeData& typeData) {
    m_TypeData = typeData;
    for (SpriteRenderer* renderer : m_ElementRenderers) {
        renderer->SetSprite(typeData.icon);
        renderer->SetColor(Color::White());
    }
}

// The home position is kept in world space, because MoveBack hands it to LateUpdate, which works
// there. This setter leaves the piece where it is; SetAndApplyOriginalPosition moves it too.
void Block::SetOriginalPosition(Vector3 localPosition) {
    const GameObject* parent = VTransform()->parent();
    m_OriginalPosition = parent ? parent->TransformPoint(localPosition) : localPosition;
}

void Block::SetAndApplyOriginalPosition(Vector3 localPosition) {
    VTransform()->SetLocalPosition(localPosition);
    m_OriginalPosition = VTransform()->position();
}

void Block::Reset() {
    m_ShouldMove = false;
    m_ShouldMoveBack = false;
    m_ShouldSwap = false;
    m_CanMove = true;
    // A piece taken back mid-glide must not call a routine that is gone.
    m_ShouldBePlaced = false;
    m_OnPlacedBlock = nullptr;
    m_OnHeldMoved = nullptr;
}

bool Block::isHeld() const {
    return m_ShouldMove && !m_HandReleased && !m_ShouldMoveBack && !m_ShouldSwap && !m_ShouldBePlaced;
}

// Drops any pending destination, so a piece caught on its way back follows the hand again.
// m_LastTargetPosition keeps the pick-up target from which HandleMoving measures.
void Block::HandleSelected(Vector3 p) {
    m_HandReleased = false;
    m_ShouldMoveBack = false;
    m_ShouldSwap = false;
    m_ShouldBePlaced = false;
    m_HandMoving = false;
    m_ShouldMove = true;
    m_TargetPosition = {p.x + m_MovingOffsetX, p.y + GetMovingOffsetY(), p.z};
    m_LastTargetPosition = m_TargetPosition;
    ScaleWithChildren(1.0f, HELD_SQUARE_SCALE, GlobalData::BLOCK_SCALE_WHEN_SELECTED);
    SetSquaresSortingOrder(IsOnTutorialMode() ? SORTING_ORDER_TUTORIAL : SORTING_ORDER_HELD);
}

float Block::GetMovingOffsetY() {
    static_assert(Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE.def == int(MovingOffsetType::DEFAULT));
    m_MovingOffsetType = MovingOffsetType(PrefsUtils::GetInt(Consts::PREFS_BLOCK_MOVING_OFFSET_TYPE));
    switch (m_MovingOffsetType) {
        case MovingOffsetType::FOLLOW_LOW:
            return 2.8f;
        case MovingOffsetType::DEFAULT: {
            // Height is measured between centres, so with squares one unit apart 0 and 1 mean one
            // or two rows, 2 means three rows, and taller pieces get the largest lift.
            const float h = m_BlockRect.height;
            if (h <= 1.5f) return 2.8f;
            if (h <= 2.5f) return 3.0f;
            return 3.4f;
        }
        default:
            return 3.4f;
    }
}

// The distance is taken from the pick-up target, which is not updated here, so a slow drag still
// adds up to the threshold. Once set, m_HandMoving stays set until the next selection.
TOLM_FRAME_CODE void Block::HandleMoving(Vector3 p) {
    m_TargetPosition = {p.x + m_MovingOffsetX, p.y + GetMovingOffsetY(), p.z};
    if (Vector3::Distance(m_TargetPosition, m_LastTargetPosition) >= HAND_MOVING_THRESHOLD)
        m_HandMoving = true;
}

// Only ends the hold. The destination comes from MoveBack, MoveSwap or PlaceBlock; until one is
// called the piece glides on to the last hand target.
void Block::HandleRelease() {
    m_HandReleased = true;
    SetSquaresSortingOrder(IsOnTutorialMode() ? SORTING_ORDER_TUTORIAL : SORTING_ORDER_RESTING);
}

void Block::MoveBack() {
    m_ShouldMove = true;
    m_ShouldMoveBack = true;
    m_TargetPosition = m_OriginalPosition;
    ScaleWithChildren(TRAY_SCALE, 1.0f, MOVE_BACK_SCALE_TIME);
}

void Block::MoveSwap() {
    m_ShouldMove = true;
    m_ShouldSwap = true;
    m_TargetPosition = m_OriginalPosition;
}

void Block::ForceMoveBy(Vector3 offset) {
    VTransform()->SetPosition(m_OriginalPosition + offset);
    Tweens::Move(VTransform(), m_OriginalPosition, ENTRANCE_TIME).SetEase(Ease::OutBack);
}

// Needs m_ShouldMove already set, as it is after HandleSelected; otherwise LateUpdate returns at
// once and onPlaced is not called.
void Block::PlaceBlock(Vector3 target, std::function<void()> onPlaced) {
    m_TargetPosition = target;
    m_ShouldBePlaced = true;
    m_OnPlacedBlock = std::move(onPlaced);
}

// Arrival is judged by the distance before this frame's step, so a step that lands on the target
// is noticed one frame later. The limit is a squared distance: 0.05 means within about 0.22 units.
TOLM_FRAME_CODE void Block::LateUpdate() {
    if (!m_ShouldMove) return;
    GameObject* self = VTransform();
    const Vector3 position = self->position();
    const float d2 = SqrDistance(m_TargetPosition, position);
    float speed;
    if (m_HandReleased) {
        if (m_ShouldBePlaced)
            speed = GlobalData::BLOCK_PLACED_MOVING_SPEED;
        else if (m_ShouldMoveBack)
            speed = GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED;
        else if (m_ShouldSwap)
            speed = GlobalData::BLOCK_SWAP_MOVING_SPEED;
        else
            speed = GlobalData::BLOCK_PLACED_MOVING_SPEED;
    } else if (m_HandMoving) {
        // The speed grows with the squared distance, so a piece that lags far behind catches up
        // quickly; the minimum keeps it from crawling when close.
        speed = std::max(d2 * GlobalData::BLOCK_MOVING_SPEED, MIN_HAND_MOVING_SPEED);
    } else {
        speed = GlobalData::BLOCK_START_MOVING_SPEED;
    }
    self->SetPosition(Vector3::MoveTowards(position, m_TargetPosition, speed * Time::deltaTime()));
    if (isHeld()) {
        if (m_OnHeldMoved) m_OnHeldMoved(*this);
        return;
    }
    if (d2 > ARRIVAL_SQR_DISTANCE) return;
    if (m_ShouldMoveBack) {
        self->SetPosition(m_TargetPosition);
        m_ShouldMove = false;
        m_ShouldMoveBack = false;
    } else if (m_ShouldSwap) {
        self->SetPosition(m_TargetPosition);
        m_ShouldMove = false;
        m_ShouldSwap = false;
    } else if (m_ShouldBePlaced) {
        // No snap: the piece keeps gliding toward its cells until the placement resets it.
        m_ShouldBePlaced = false;
        // The flag was lowered first, so later frames of the glide do not call the routine again.
        if (m_OnPlacedBlock) m_OnPlacedBlock();
    }
}

// Killing a square's tweens also stops its tint, so the time left is read beforehand. With 0.2 of
// a 0.5 second tint gone, the remaining 0.3 is run again toward the colour that m_CanMove calls
// for.
void Block::ScaleWithChildren(float pieceScale, float squareScale, float duration,
                              std::function<void()> onComplete) {
    // Stopping the squares' tweens must not leave a grey-out or its undoing half done.
    const float tintLeft = m_TintTween.IsActive() ? m_TintTween.Duration() - m_TintTween.Elapsed() : 0.0f;
    for (GameObject* square : m_ElementTransforms) {
        Tweens::Kill(square);
        Tweens::Scale(square, squareScale, duration);
    }
    GameObject* self = VTransform();
    Tweens::Kill(self);
    auto tween = Tweens::Scale(self, pieceScale, duration);
    if (onComplete) tween.OnComplete(std::move(onComplete));
    if (tintLeft > 0) TweenTint(tintLeft);
}

void Block::EnableForTouch(bool enabled) {
    m_CanMove = enabled;
    TweenTint(ENABLE_TINT_TIME);
}

void Block::TweenTint(float duration) {
    const Color tint = m_CanMove ? Color::White() : DISABLED_TINT;
    // The squares' tints start together and last equally long, so the first active handle stands
    // for all of them when ScaleWithChildren asks for the time left.
    m_TintTween = {};
    for (SpriteRenderer* renderer : m_ElementRenderers) {
        TweenHandle tween = Tweens::ToColor(
            &renderer->gameObject(), [renderer] { return renderer->color(); },
            [renderer](Color c) { renderer->SetColor(c); }, tint, duration);
        if (!m_TintTween.IsActive()) m_TintTween = tween;
    }
}

TOLM_FRAME_CODE void Block::ScaleSingleChild(int index, float scale) {
    assert(index >= 0 && index < int(m_ElementTransforms.size()) &&
           "ScaleSingleChild: not a square of this piece");
    if (index < 0 || index >= int(m_ElementTransforms.size())) return;
    GameObject* square = m_ElementTransforms[size_t(index)];
    if (square->localScale().x != scale) Tweens::Scale(square, scale, SINGLE_SQUARE_SCALE_TIME);
}

void Block::Rotate90Degree() {
    Configure(BlockAngle((int(m_Angle) + 90) % 360));
}

// Squares at x 0, 1 and 2 have their centre at 1 and move to -1, 0 and 1, so the piece turns about
// its middle. The list is taken from the children when Configure has not filled it yet, as in
// MakeBlockTemplate.
void Block::ArrangeChildrenPositions() {
    if (m_ElementTransforms.empty())
        m_ElementTransforms.assign(VTransform()->children().begin(), VTransform()->children().end());
    CalculateBlockRect();
    const Vector3 centre{m_BlockRect.x, m_BlockRect.y, 0};
    for (GameObject* square : m_ElementTransforms) {
        square->SetLocalPosition(square->localPosition() - centre);
        square->SetName("Element");
    }
}

void Block::SetSquaresSortingOrder(int order) {
    for (SpriteRenderer* renderer : m_ElementRenderers) renderer->SetSortingOrder(order);
}

void Block::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_OnPlacedBlock, m_OnHeldMoved, m_TintTween, m_Transform, m_ElementRenderers,
                  m_ElementTransforms, m_RelativeGridCoordinates, m_TypeData, m_PlacementLoop, m_Angle, m_Id,
                  m_NumberId, m_BlockRect, m_OriginalPosition, m_MovingOffsetX, m_HandMoving, m_ShouldMove,
                  m_HandReleased, m_ShouldMoveBack, m_ShouldSwap, m_ShouldBePlaced, m_LastTargetPosition,
                  m_TargetPosition, m_MovingOffsetType, m_CanMove);
}

// The builder owns its copy of the squares and only reads it, so it can be run many times. The
// piece it returns still needs Configure, which collects the renderers and offsets.
ObjectTemplate MakeBlockTemplate(std::string name, std::vector<GridCoordinate> squares) {
    ObjectTemplate prefab;
    prefab.name = name;
    prefab.build = [name, squares = std::move(squares)](GameObject* parent) {
        Engine& engine = Engine::Get();
        GameObject* piece = engine.CreateObject(name, parent);
        auto* block = piece->AddComponent<Block>();
        for (const GridCoordinate& square : squares) {
            GameObject* element = engine.CreateObject("Element", piece);
            element->SetLocalPosition({float(square.x), float(square.y), 0});
            element->AddComponent<SpriteRenderer>()->SetSortingOrder(Block::SORTING_ORDER_RESTING);
        }
        block->ArrangeChildrenPositions();
        return piece;
    };
    return prefab;
}

}  // namespace Tolm
