#pragma once
// Behaviour attached to a GameObject. Lifecycle, in order: Awake (once, when its object is first
// active), OnEnable (each time it becomes active and enabled), Start (once, before its first
// Update or FixedUpdate), then every frame FixedUpdate (per fixed step), Update and LateUpdate;
// OnDisable when it stops being active and enabled; OnDestroy when it is destroyed, if it woke.
// A component pays per frame only for the hooks its class overrides.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/MethodRegistry.h"
#include "platform/core/Object.h"
#include "platform/core/Reflection.h"
#include "platform/core/RoleList.h"
#include "platform/routine/Routine.h"

namespace bh {

class GameObject;
class Transform;
class Game;
class Collider;
struct Collision;

enum HookBits : uint32_t {
  kHookUpdate = 1u << 0,
  kHookLateUpdate = 1u << 1,
  kHookFixedUpdate = 1u << 2,
};

class Component : public Object {
 public:
  using Super = Component;
  static constexpr const char* TypeName() { return "Component"; }

  Component() = default;
  Component(const Component& other);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  // ---- lifecycle hooks ----
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Contact and trigger reports, delivered by the physics service.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerStay(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  /// The application was paused (true) or resumed (false).
  virtual void OnApplicationPause(bool paused) {}

  // ---- identity ----
  virtual const char* GetTypeName() const { return "Component"; }
  virtual const MethodTable& GetMethodTable() const;
  virtual const TypeInfo& GetTypeInfo() const;
  /// The registries this component is listed in while it is active and enabled.
  virtual const std::vector<RoleId>& GetRoles() const;
  /// A copy of this component with its fields (used by spawning).
  virtual std::unique_ptr<Component> CloneComponent() const = 0;

  GameObject* GetGameObject() const { return gameObject_; }
  Transform* GetTransform() const;
  Game& GetGame() const;
  const std::string& GetName() const;
  bool CompareTag(std::string_view tag) const;

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and its object active in the hierarchy.
  bool IsActiveAndEnabled() const { return enabledRuntime_; }

  // ---- lookups on the object, its children and its ancestors ----
  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;

  // ---- calls by name ----
  /// Calls a registered method by name; false (and nothing happens) when there is none.
  bool CallMethod(std::string_view name, const MethodArg& arg = {});
  void Invoke(std::string method, float delay);
  void InvokeRepeating(std::string method, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking() const;
  bool IsInvoking(std::string_view method) const;

  // ---- routines ----
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  uint32_t HookMask() const { return hookMask_; }
  bool HasAwoken() const { return awoken_; }
  bool HasStarted() const { return started_; }

 private:
  friend class GameObject;
  friend class Game;
  GameObject* gameObject_ = nullptr;
  uint32_t hookMask_ = 0;
  bool enabled_ = true;
  bool enabledRuntime_ = false;  // OnEnable ran and OnDisable has not
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyQueued_ = false;
  int phaseSlot_[3] = {-1, -1, -1};  // index in the game's Update, LateUpdate, FixedUpdate lists
  std::vector<int> roleSlots_;       // index in each registry of GetRoles(), -1 when not listed
};

/// Which per-frame hooks class T overrides, so the frame loop skips the rest.
template <class T>
constexpr uint32_t HookMaskOf() {
  uint32_t m = 0;
  if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) m |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>) m |= kHookLateUpdate;
  if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>) m |= kHookFixedUpdate;
  return m;
}

template <class T>
const MethodTable& MethodTableOf() {
  static const MethodTable table = [] {
    const MethodTable* parent = nullptr;
    if constexpr (!std::is_same_v<T, Component>) parent = &MethodTableOf<typename T::Super>();
    MethodTable t(parent);
    if constexpr (HasRegisterMethods<T>) {
      MethodTableBuilder<T> b(t);
      T::RegisterMethods(b);
    }
    return t;
  }();
  return table;
}

/// The roles declared by class T and its bases, base first.
template <class T>
const std::vector<RoleId>& RolesOf() {
  static const std::vector<RoleId> roles = [] {
    std::vector<RoleId> r;
    if constexpr (!std::is_same_v<T, Component>) r = RolesOf<typename T::Super>();
    if constexpr (DeclaresRole<T>) r.push_back(RoleIdOf<T>());
    return r;
  }();
  return roles;
}

}  // namespace bh

/// Declares a component class: its name, base, method table, fields and copy for spawning.
///   class Gun : public bh::Component { BH_COMPONENT(Gun, bh::Component) ... };
#define BH_COMPONENT(Type, Base)                                                                           \
 public:                                                                                                   \
  using Super = Base;                                                                                      \
  static constexpr const char* TypeName() { return #Type; }                                                \
  const char* GetTypeName() const override { return #Type; }                                               \
  const bh::MethodTable& GetMethodTable() const override { return bh::MethodTableOf<Type>(); }             \
  const bh::TypeInfo& GetTypeInfo() const override { return bh::TypeOf<Type>(); }                          \
  const std::vector<bh::RoleId>& GetRoles() const override { return bh::RolesOf<Type>(); }                 \
  std::unique_ptr<bh::Component> CloneComponent() const override { return std::make_unique<Type>(*this); } \
                                                                                                           \
 private:
