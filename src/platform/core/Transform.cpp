/*
 * Keeps each object's local pose and its links in the hierarchy, and derives world poses from them
 * on demand. A write to a local value marks the node and everything below it stale; a later read
 * rebuilds the matrix chain from the nearest clean ancestor down. World setters convert their
 * input into the parent's space and pass it to the local setters, so the local values remain the
 * only stored truth. A node without a parent is listed in its scene's roots instead of in a
 * children list, and the sibling and attach code handles both cases.
 */
#include "platform/core/Transform.h"

#include <algorithm>

#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace bh {

// Only the local pose is copied. Parent, children and cached matrices keep their defaults, so the
// copy starts unlinked and stale.
Transform::Transform(const Transform& o)
    : Component(o), localPosition_(o.localPosition_), localRotation_(o.localRotation_), localScale_(o.localScale_) {}

void Transform::MarkDirty() {
  if (dirty_) return;  // a dirty node's subtree is dirty already
  dirty_ = true;
  // Counts changes from clean to stale, so several writes before the next UpdateWorld raise it
  // once.
  ++poseRevision_;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::UpdateWorld() const {
  if (!dirty_) return;
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // The parent must be current before its matrix is used. The recursion ends at the first clean
    // ancestor, because a clean node has only clean ones above it.
    parent_->UpdateWorld();
    localToWorld_ = parent_->localToWorld_.MultiplyAffine(local);
    // The product of two unit rotations is unit to within rounding, which Normalize leaves alone.
    worldRotation_ = Quaternion::Normalize(parent_->worldRotation_ * localRotation_);
    // The parent's matrix applied to the local position is the translation column just computed.
    worldPosition_ = {localToWorld_.m[3][0], localToWorld_.m[3][1], localToWorld_.m[3][2]};
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
    worldPosition_ = localPosition_;
  }
  dirty_ = false;
  // The inverse is only flagged here and computed when WorldToLocalMatrix asks for it, so poses
  // that are merely read never pay for it.
  inverseDirty_ = true;
}

const Matrix4x4& Transform::WorldToLocalMatrix() const {
  UpdateWorld();
  if (inverseDirty_) {
    worldToLocal_ = localToWorld_.Inverse();
    inverseDirty_ = false;
  }
  return worldToLocal_;
}

// Setting what a transform already holds changes nothing: the world poses below it stay valid,
// so components that write their pose every frame cost nothing while it holds still.
namespace {
// Compares by value: 0 and -0 count as equal, while a NaN never equals itself and so always counts
// as a change.
bool SameBits(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameBits(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

void Transform::SetLocalPosition(Vector3 p) {
  if (SameBits(p, localPosition_)) return;
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(Quaternion q) {
  // Normalized before the comparison, so that the input is compared in the same form as the stored
  // rotation.
  q = Quaternion::Normalize(q);
  if (SameBits(q, localRotation_)) return;
  localRotation_ = q;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 s) {
  if (SameBits(s, localScale_)) return;
  localScale_ = s;
  MarkDirty();
}

// A root's world pose is its local one: reading it needs no matrix.
Vector3 Transform::GetPosition() const {
  if (!parent_) return localPosition_;
  UpdateWorld();
  return worldPosition_;
}

Quaternion Transform::GetRotation() const {
  if (!parent_) return localRotation_;
  UpdateWorld();
  return worldRotation_;
}

const Matrix4x4& Transform::LocalToWorldMatrix() const {
  UpdateWorld();
  return localToWorld_;
}

void Transform::SetPosition(Vector3 p) {
  // The trip through the parent's inverse would not give back the same local bits.
  if (parent_ && SameBits(p, GetPosition())) return;
  // With an unrotated parent at (10,0,0) of scale 2, the world point (14,0,0) becomes the local
  // position (2,0,0).
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
  if (parent_ && SameBits(q, GetRotation())) return;
  // World rotation is parent times local, so the parent's inverse goes on the left to solve for
  // local.
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->GetRotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  SetPosition(p);
  SetRotation(q);
}

// Multiplies scales per axis up the chain and ignores rotations: 2 under a parent of 3 gives 6.
Vector3 Transform::GetLossyScale() const {
  return parent_ ? Vector3::Scale(parent_->GetLossyScale(), localScale_) : localScale_;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }

void Transform::Translate(Vector3 delta, Space relativeTo) {
  // In Self space the delta is rotated but not scaled, so its length stays in world units.
  SetPosition(GetPosition() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  Quaternion r = Quaternion::Euler(eulers);
  // Multiplying on the right turns about the object's own axes; multiplying the world rotation on
  // the left turns about the world's.
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * GetRotation());
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
  Quaternion r = Quaternion::AngleAxis(angle, axis);
  if (relativeTo == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * GetRotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angle) {
  Quaternion q = Quaternion::AngleAxis(angle, axis);
  // Turns the offset from the pivot: at (3,0,0), half a turn about the y axis through (1,0,0)
  // leads to (-1,0,0).
  SetPosition(point + q * (GetPosition() - point));
  SetRotation(q * GetRotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 dir = worldPosition - GetPosition();
  // A target within a millionth of a unit gives no usable direction, so the rotation is kept.
  if (dir.SqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::GetRoot() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[index];
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // The walk starts at this node, so a transform counts as a child of itself; SetParent relies on
  // that to refuse itself as parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

std::vector<GameObject*>* Transform::RootList(GameObject& go) {
  return go.GetScene() ? &go.GetScene()->roots_ : nullptr;
}

int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
  }
  if (auto* roots = RootList(*GetGameObject())) {
    auto it = std::find(roots->begin(), roots->end(), GetGameObject());
    return static_cast<int>(it - roots->begin());
  }
  return 0;
}

template <class V, class T>
static void MoveWithin(V& list, T item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  // Clamped after the removal, so the index is the final place: moving A to 5 in A, B, C gives B,
  // C, A.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, item);
}

void Transform::SetSiblingIndex(int index) {
  if (parent_)
    MoveWithin(parent_->children_, this, index);
  else if (auto* roots = RootList(*GetGameObject()))
    MoveWithin(*roots, GetGameObject(), index);
}

// Any index past the end is clamped to the last place by MoveWithin.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // The first child with a matching name is taken at each level, with no return to a later
    // sibling of the same name if the rest of the path fails.
    for (Transform* c : cur->children_)
      if (c->GetGameObject()->GetName() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

Transform* Transform::FindDescendant(std::string_view name) const {
  for (Transform* c : children_) {
    // A child is tested before its own subtree, and that subtree before the next sibling.
    if (c->GetGameObject()->GetName() == name) return c;
    if (Transform* d = c->FindDescendant(name)) return d;
  }
  return nullptr;
}

void Transform::AttachTo(Transform* parent) {
  GameObject* go = GetGameObject();
  // The old link is removed while parent_ still tells which list holds this object.
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  } else if (auto* roots = RootList(*go)) {
    roots->erase(std::remove(roots->begin(), roots->end(), go), roots->end());
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (auto* roots = RootList(*go)) {
    roots->push_back(go);
  }
  // Clearing the flag first gets past the early return in MarkDirty, so the revision advances even
  // if the node was already stale.
  dirty_ = false;
  MarkDirty();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A cycle would leave the loops and recursions that climb the parent chain without an end.
  if (parent && parent->IsChildOf(*this)) {
    GetGame().GetLog().Warning(
        fmt::format("Cannot make '{}' a child of its own descendant '{}'", GetName(), parent->GetName()));
    return;
  }
  GameObject* go = GetGameObject();
  // World values are read before the link changes, since afterwards they would be derived from the
  // new parent.
  Vector3 pos = GetPosition();
  Quaternion rot = GetRotation();
  Vector3 scale = GetLossyScale();
  GetGame().OnParentChanged(*go, parent);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    if (parent) {
      Vector3 ps = parent->GetLossyScale();
      // World scale 6 under a parent of scale 2 becomes local 3. An axis where the parent's scale
      // is zero gets 0, avoiding the division.
      SetLocalScale({ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0, ps.z != 0 ? scale.z / ps.z : 0});
    } else {
      SetLocalScale(scale);
    }
  }
}

void Transform::DetachChildren() {
  // Walks a copy because reparenting a child alters children_.
  std::vector<Transform*> copy = children_;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

}  // namespace bh
