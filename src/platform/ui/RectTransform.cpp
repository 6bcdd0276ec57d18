/*
 * Computes a UI element's rectangle from its anchors, pivot, size delta and anchored position, and
 * keeps the element's Transform matching it in both directions. Sizes are derived on demand by
 * asking up the parent chain, while positions are stored in the Transform, with the last written
 * value and parent remembered so that outside moves can be noticed. Adopt turns such a move into
 * an anchored position, and Write pushes the fields out to the Transform. Setters that can change
 * the size or reference point adopt the whole subtree, change the fields, then write the subtree
 * back. Elements driven by a canvas refuse these setters and take their size from Drive.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GraphicRaycaster.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Mask.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace bh {

RectTransform::RectTransform(const RectTransform& o) : Component(o) {
  // Take in any pending Transform move of the original first, so the copy starts from a layout
  // that matches the copied Transform; the copy then notices its new parent on its first sync.
  // An original never laid out (a prefab's template) had its Transform copied before this first
  // layout, so the copy lays itself out from its anchored values.
  const bool laidOut = o.synced_;
  if (o.GetGameObject() && !o.driven_) o.SyncWithParent(o.ParentRect());
  anchorMin_ = o.anchorMin_;
  anchorMax_ = o.anchorMax_;
  pivot_ = o.pivot_;
  anchoredPosition_ = o.anchoredPosition_;
  sizeDelta_ = o.sizeDelta_;
  // A driven original got its fields from its canvas, so its copy starts unsynced and its first
  // sync writes a position from the copied fields.
  synced_ = laidOut && o.synced_ && !o.driven_;
  written_ = o.written_;
  writtenParent_ = o.writtenParent_;
}

void RectTransform::Awake() { SyncWithParent(ParentRect()); }

// ---------------------------------------------------------------- parts

RectTransform* RectTransform::Of(const GameObject& object) {
  // An exact type test by the class's type record: far cheaper than a dynamic_cast. The UI walks
  // ask this of every element several times a frame, so the object's own Transform (first in
  // its list, and never a RectTransform) is passed over without asking for its type.
  static const TypeInfo* const mine = &TypeOf<RectTransform>();
  const Component* transform = object.GetTransform();
  for (const auto& c : object.Components())
    if (c.get() != transform && &c->GetTypeInfo() == mine) return static_cast<RectTransform*>(c.get());
  return nullptr;
}

// Sorts the object's components by kind once and reuses the result until the object's component
// revision changes. The returned reference points into that cache, so a later rebuild replaces
// what it shows. Each component lands in the first branch that fits; graphics, selectables and
// groups are all kept in component order, while of the other kinds the first one found wins.
const UiParts& RectTransform::Parts() const {
  const GameObject* go = GetGameObject();
  if (!go) return parts_.parts;
  if (parts_.valid && parts_.revision == go->ComponentsRevision()) return parts_.parts;
  const auto& components = go->Components();

  UiParts p;
  for (const auto& owned : components) {
    Component* c = owned.get();
    if (auto* x = dynamic_cast<Graphic*>(c)) {
      p.graphics.push_back({x, dynamic_cast<const Image*>(x), dynamic_cast<const Text*>(x)});
    } else if (auto* s = dynamic_cast<Selectable*>(c)) {
      p.selectables.push_back(s);
    } else if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
      p.groups.push_back(g);
    } else if (auto* canvas = dynamic_cast<Canvas*>(c)) {
      if (!p.canvas) p.canvas = canvas;
    } else if (auto* scaler = dynamic_cast<CanvasScaler*>(c)) {
      if (!p.scaler) p.scaler = scaler;
    } else if (auto* r = dynamic_cast<GraphicRaycaster*>(c)) {
      if (!p.raycaster) p.raycaster = r;
    } else if (auto* m = dynamic_cast<Mask*>(c)) {
      if (!p.mask) p.mask = m;
    } else if (auto* rm = dynamic_cast<RectMask2D*>(c)) {
      if (!p.rectMask) p.rectMask = rm;
    } else if (auto* le = dynamic_cast<LayoutElement*>(c)) {
      if (!p.layoutElement) p.layoutElement = le;
    } else if (auto* lg = dynamic_cast<LayoutGroup*>(c)) {
      if (!p.layoutGroup) p.layoutGroup = lg;
    } else if (auto* f = dynamic_cast<ContentSizeFitter*>(c)) {
      if (!p.fitter) p.fitter = f;
    }
  }
  parts_.parts = std::move(p);
  parts_.revision = go->ComponentsRevision();
  parts_.valid = true;
  return parts_.parts;
}

// ---------------------------------------------------------------- layout rules

Vector2 RectTransform::AnchorReference(const Rect& parentRect) const {
  // The pivot picks a point between the two anchors. With a parent spanning -100 to 100 in x,
  // anchors 0 and 1 and pivot 0.25, the anchor is 0.25 and the reference lies at -100 + 200 * 0.25
  // = -50.
  const Vector2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parentRect.position() + parentRect.size() * anchor;
}

// The result is in the element's own space with the pivot at the origin, so neither the anchored
// position nor the parent's position matters. A parent 200 wide, anchors 0 and 1, size delta -20
// and pivot 0.5 give a width of 180 starting at x = -90.
Rect RectTransform::RectIn(const Rect& parentRect) const {
  const Vector2 size = parentRect.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect(-(pivot_ * size), size);
}

RectTransform* RectTransform::ParentRectTransform() const {
  Transform* t = GetTransform();
  Transform* p = t ? t->GetParent() : nullptr;
  return p ? Of(*p->GetGameObject()) : nullptr;
}

// Only the immediate parent counts. Under a plain Transform or at the root the rectangle is empty,
// so the anchors add nothing and the size is just the size delta.
Rect RectTransform::ParentRect() const {
  if (RectTransform* p = ParentRectTransform()) return p->GetRect();
  return {};
}

Rect RectTransform::GetRect() const {
  // The canvas sets a driven element's size, so it must be current before the fields are read.
  // Children reach this too, through ParentRect.
  if (driven_)
    if (Canvas* c = driver_.Get()) c->EnsureCurrent();
  return RectIn(ParentRect());
}

Canvas* RectTransform::GetCanvas() const {
  for (Transform* t = GetTransform(); t; t = t->GetParent()) {
    const RectTransform* rt = Of(*t->GetGameObject());
    Canvas* c = rt ? rt->Parts().canvas : t->GetGameObject()->GetComponent<Canvas>();
    // A disabled canvas does not end the search; the walk goes on to the ancestors.
    if (c && c->IsEnabled()) return c;
  }
  return nullptr;
}

// ---------------------------------------------------------------- keeping the Transform in step

void RectTransform::SyncWithParent(const Rect& parentRect) const {
  if (!synced_)
    Write(parentRect);
  else
    Adopt(parentRect);
}

// Compares x and y exactly with the last recorded position; a change in z alone is not a move. A
// synced element that is driven or has no Transform counts as in step, so Adopt leaves it alone.
bool RectTransform::InStep() const {
  if (!synced_) return false;
  const Transform* t = GetTransform();
  if (driven_ || !t) return true;
  const Vector3 lp = t->GetLocalPosition();
  return lp.x == written_.x && lp.y == written_.y && writtenParent_ == t->GetParent();
}

void RectTransform::Adopt(const Rect& parentRect) const {
  if (!synced_ || InStep()) return;
  Transform* t = GetTransform();
  const Vector3 lp = t->GetLocalPosition();
  // When the element was both moved and reparented, the move wins: its present position is kept
  // and expressed against the new parent's rectangle.
  if (lp.x != written_.x || lp.y != written_.y) {
    // Moved through the Transform: the move becomes the new anchored position.
    const Vector2 ref = AnchorReference(parentRect);
    anchoredPosition_ = Vector2(lp.x - ref.x, lp.y - ref.y);
    written_ = lp;
    writtenParent_.Reset(t->GetParent());
  } else {
    // Reparented keeping the local values: lay out against the new parent.
    Write(parentRect);
  }
}

void RectTransform::Write(const Rect& parentRect) const {
  Transform* t = GetTransform();
  if (!t) return;
  if (!driven_) {
    const Vector2 ref = AnchorReference(parentRect);
    const Vector3 lp = t->GetLocalPosition();
    const Vector3 np(ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, lp.z);
    // The depth in z is carried over, and an unchanged position is not set again.
    if (np.x != lp.x || np.y != lp.y) t->SetLocalPosition(np);
  }
  // Read back from the Transform so that InStep's exact comparison holds. For a driven element
  // this only records where it already is.
  written_ = t->GetLocalPosition();
  writtenParent_.Reset(t->GetParent());
  synced_ = true;
}

// The rectangle passed down must be the one in force before any field changes, since pending moves
// are measured against it. The walk stops at children without a RectTransform.
void RectTransform::AdoptTree(const Rect& parentRect) const {
  Adopt(parentRect);
  const Rect mine = RectIn(parentRect);
  for (Transform* child : GetTransform()->Children())
    if (RectTransform* c = Of(*child->GetGameObject())) c->AdoptTree(mine);
}

void RectTransform::WriteTree(const Rect& parentRect) const {
  Write(parentRect);
  WriteChildren(RectIn(parentRect));
}

void RectTransform::WriteChildren(const Rect& myRect) const {
  for (Transform* child : GetTransform()->Children())
    if (RectTransform* c = Of(*child->GetGameObject())) c->WriteTree(myRect);
}

// Pending Transform moves in the subtree have to be adopted before the change; otherwise WriteTree
// would put the old anchored positions back over them. The parent's rectangle does not depend on
// this element's fields, so one value serves both passes.
template <class F>
void RectTransform::Relayout(F&& change) {
  if (!GetTransform()) {
    change();
    return;
  }
  const Rect pr = ParentRect();
  AdoptTree(pr);
  change();
  WriteTree(pr);
}

bool RectTransform::RefuseDriven(const char* what) const {
  if (!driven_) return false;
  GetGame().GetLog().Warning(
      fmt::format("RectTransform of '{}' is laid out by its canvas; setting {} is ignored", GetName(), what));
  return true;
}

void RectTransform::Drive(Vector2 size) {
  // Against an empty parent rectangle the size is the size delta alone. Children adopt their moves
  // against this old size before the new one replaces it.
  const Rect oldRect = RectIn({});
  if (GetTransform())
    for (Transform* child : GetTransform()->Children())
      if (RectTransform* c = Of(*child->GetGameObject())) c->AdoptTree(oldRect);
  anchorMin_ = anchorMax_ = Vector2::zero();
  pivot_ = Vector2(0.5f, 0.5f);
  sizeDelta_ = size;
  anchoredPosition_ = Vector2::zero();
  if (!GetTransform()) return;
  // The element's own position is taken as it stands and never set here; only the children are
  // rewritten for the new size.
  written_ = GetTransform()->GetLocalPosition();
  writtenParent_.Reset(GetTransform()->GetParent());
  synced_ = true;
  WriteChildren(RectIn({}));
}

// ---------------------------------------------------------------- fields

void RectTransform::SetAnchorMin(Vector2 v) {
  if (!RefuseDriven("anchorMin")) Relayout([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vector2 v) {
  if (!RefuseDriven("anchorMax")) Relayout([&] { anchorMax_ = v; });
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  if (!RefuseDriven("the anchors"))
    Relayout([&] {
      anchorMin_ = min;
      anchorMax_ = max;
    });
}
void RectTransform::SetPivot(Vector2 v) {
  if (!RefuseDriven("pivot")) Relayout([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vector2 v) {
  if (!RefuseDriven("sizeDelta")) Relayout([&] { sizeDelta_ = v; });
}

Vector2 RectTransform::GetAnchoredPosition() const {
  if (GetTransform()) SyncWithParent(ParentRect());
  return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
  if (RefuseDriven("anchoredPosition")) return;
  anchoredPosition_ = v;
  // Moving the element changes neither its size nor its children's local positions, so no subtree
  // pass is needed. A pending Transform move is overwritten by the new value.
  if (GetTransform()) Write(ParentRect());
}

Vector2 RectTransform::GetOffsetMin() const { return GetAnchoredPosition() - sizeDelta_ * pivot_; }
Vector2 RectTransform::GetOffsetMax() const { return GetAnchoredPosition() + sizeDelta_ * (Vector2::one() - pivot_); }

void RectTransform::SetOffsetMin(Vector2 v) {
  if (RefuseDriven("offsetMin")) return;
  // Moves the minimum corner and leaves the maximum one in place. With size delta 100, pivot 0.5
  // and anchored position 0, the minimum offset is -50; setting -70 gives an offset of -20, size
  // delta 120 and position -10, so the maximum offset stays at 50.
  Relayout([&] {
    const Vector2 offset = v - (anchoredPosition_ - sizeDelta_ * pivot_);
    sizeDelta_ -= offset;
    anchoredPosition_ += offset * (Vector2::one() - pivot_);
  });
}

void RectTransform::SetOffsetMax(Vector2 v) {
  if (RefuseDriven("offsetMax")) return;
  Relayout([&] {
    const Vector2 offset = v - (anchoredPosition_ + sizeDelta_ * (Vector2::one() - pivot_));
    sizeDelta_ += offset;
    anchoredPosition_ += offset * pivot_;
  });
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  if (RefuseDriven("the size")) return;
  const int i = static_cast<int>(axis);
  const Vector2 parentSize = ParentRect().size();
  // Takes off the part the anchors already supply: for size 150 in a parent 400 wide with anchors
  // 0.25 and 0.75, the size delta is 150 - 200 = -50. The anchored position stays, so the element
  // grows about its pivot.
  Relayout([&] { sizeDelta_[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]); });
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  if (RefuseDriven("the edge inset")) return;
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float anchor = end ? 1.0f : 0.0f;
  // Distance from the chosen edge to the pivot, negative when measured back from the top or right.
  // Inset 10, size 40 and pivot 0.5 give 30 from the left and -30 from the right. The check below
  // reads the position through GetAnchoredPosition, so a child moved by hand is noticed and put
  // back.
  const float position = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  // Layout groups place their children this way every frame; an unchanged place costs nothing.
  if (anchorMin_[axis] == anchor && anchorMax_[axis] == anchor && sizeDelta_[axis] == size &&
      GetAnchoredPosition()[axis] == position)
    return;
  Relayout([&] {
    anchorMin_[axis] = anchorMax_[axis] = end ? 1.0f : 0.0f;
    sizeDelta_[axis] = size;
    anchoredPosition_[axis] = end ? -inset - size * (1.0f - pivot_[axis]) : inset + size * pivot_[axis];
  });
}

// ---------------------------------------------------------------- corners

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  const Rect r = GetRect();
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

void RectTransform::SyncLayout() const {
  if (!GetTransform()) return;
  if (driven_) {
    if (Canvas* c = driver_.Get()) c->EnsureCurrent();
    return;
  }
  SyncWithParent(ParentRect());
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> c = GetLocalCorners();
  Transform* t = GetTransform();
  if (!t) return c;
  // The matrix includes this element's local position, so pending layout must reach the Transform
  // before the matrix is read.
  SyncLayout();
  const Matrix4x4& m = t->LocalToWorldMatrix();
  for (Vector3& p : c) p = m.MultiplyPoint3x4(p);
  return c;
}

Rect RectTransform::GetScreenRect() const {
  const std::array<Vector3, 4> c = GetWorldCorners();
  float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
  // Takes the extremes of all four corners, because under rotation any of them can be outermost; a
  // 100 by 100 element turned 45 degrees yields a rectangle about 141 on each side.
  for (const Vector3& p : c) {
    x0 = Mathf::Min(x0, p.x);
    y0 = Mathf::Min(y0, p.y);
    x1 = Mathf::Max(x1, p.x);
    y1 = Mathf::Max(y1, p.y);
  }
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

}  // namespace bh
