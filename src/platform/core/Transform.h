#pragma once
// Position, rotation and scale of a GameObject, and its place in the hierarchy.
// World values are derived from the parent chain and cached until something above changes.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

enum class Space { World, Self };

class Transform final : public Component {
  BH_COMPONENT(Transform, Component)

 public:
  Transform() = default;
  Transform(const Transform& o);

  // ---- local values ----
  Vector3 GetLocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion GetLocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 GetLocalScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);
  Vector3 GetLocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

  // ---- world values ----
  Vector3 GetPosition() const;
  void SetPosition(Vector3 p);
  Quaternion GetRotation() const;
  void SetRotation(Quaternion q);
  Vector3 GetEulerAngles() const { return GetRotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  /// Approximate world scale (exact without skewing rotations in the chain).
  Vector3 GetLossyScale() const;
  Vector3 Forward() const { return GetRotation() * Vector3::forward(); }
  Vector3 Right() const { return GetRotation() * Vector3::right(); }
  Vector3 Up() const { return GetRotation() * Vector3::up(); }
  /// Turns the object so its forward points along 'forward'.
  void SetForward(Vector3 forward) { SetRotation(Quaternion::LookRotation(forward, Vector3::up())); }
  const Matrix4x4& LocalToWorldMatrix() const;
  /// Changes whenever the world pose goes stale (this transform or one above it was moved, or the
  /// hierarchy above it changed). Read after reading the pose: while it holds, so does the pose.
  uint32_t PoseRevision() const { return poseRevision_; }
  /// The inverse of LocalToWorldMatrix, cached until the pose changes.
  const Matrix4x4& WorldToLocalMatrix() const;

  Vector3 TransformPoint(Vector3 p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return GetRotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(GetRotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return LocalToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(Vector3 v) const { return WorldToLocalMatrix().MultiplyVector(v); }

  void Translate(Vector3 delta, Space relativeTo = Space::Self);
  /// Rotates by Euler angles in degrees about local (Self) or world axes.
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
  void RotateAround(Vector3 point, Vector3 axis, float angle);
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());
  void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { LookAt(target.GetPosition(), worldUp); }

  // ---- hierarchy ----
  Transform* GetParent() const { return parent_; }
  /// Moves under 'parent' (null: to the scene root). With worldPositionStays the world pose is
  /// kept, otherwise the local values are.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* GetRoot() const;
  int GetChildCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& Children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  /// A direct child by name, or a path of names separated by '/'. Inactive ones included.
  Transform* Find(std::string_view nameOrPath) const;
  /// The first descendant with that name, depth first, inactive ones included.
  Transform* FindDescendant(std::string_view name) const;
  bool IsChildOf(const Transform& ancestor) const;
  void DetachChildren();

 private:
  friend class GameObject;
  friend class Game;
  void MarkDirty();
  void UpdateWorld() const;
  void AttachTo(Transform* parent);  // raw link change, no lifecycle
  /// The root list of the object's scene, for objects without a parent.
  static std::vector<GameObject*>* RootList(GameObject& go);

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable bool dirty_ = true;
  uint32_t poseRevision_ = 0;
  mutable Matrix4x4 localToWorld_;
  mutable bool inverseDirty_ = true;
  mutable Matrix4x4 worldToLocal_;
  mutable Vector3 worldPosition_;
  mutable Quaternion worldRotation_;
};

}  // namespace bh
