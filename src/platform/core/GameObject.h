#pragma once
// A thing in a scene: a name, a tag, a layer, an active flag, a Transform and components.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace bh {

class Scene;
class Game;

namespace detail {

/// dynamic_cast of a component to T, remembered per concrete class: an object's class fixes
/// where its T part lies, so a class pays for the cast only when it is not in this thread's
/// small table for T (indexed by the class, a newer class taking an older one's slot).
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else {
    constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
    constexpr size_t kSlots = 64;
    struct Slot {
      const std::type_info* type = nullptr;
      std::ptrdiff_t offset = kNotA;
    };
    thread_local Slot slots[kSlots];
    const std::type_info* type = &typeid(*c);
    Slot& slot = slots[(reinterpret_cast<uintptr_t>(type) >> 4) % kSlots];
    if (slot.type != type) {
      T* t = dynamic_cast<T*>(c);
      slot = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotA};
    }
    return slot.offset == kNotA ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + slot.offset);
  }
}

}  // namespace detail

class GameObject final : public Object {
 public:
  GameObject(Game& game, std::string name);
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& GetTag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  /// Physics layer [Limits: 0..31; other values are refused with a warning].
  int GetLayer() const { return layer_; }
  void SetLayer(int layer);

  bool ActiveSelf() const { return activeSelf_; }
  /// Active itself and all its ancestors (and its lifecycle has run).
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform* GetTransform() const { return transform_; }
  Scene* GetScene() const { return scene_; }
  Game& GetGame() const { return game_; }
  bool IsDestroyQueued() const { return destroyQueued_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponentInstance(std::move(c), HookMaskOf<T>());
    return raw;
  }
  /// Adds an already built component (the content loader and spawning use this).
  Component* AddComponentInstance(std::unique_ptr<Component> component, uint32_t hookMask);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroyQueued_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroyQueued_) out.push_back(t);
    return out;
  }
  /// On this object or a descendant, depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->Children())
      if (auto* t = child->GetGameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  /// On this object or its nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* g = this; g; g = g->Parent()) {
      if (!includeInactive && !g->activeInHierarchy_) continue;
      if (auto* t = g->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  /// Changes whenever a component is added to or removed from this object, to a value no other
  /// object's list ever had: a cache of what the list holds stays valid while it holds.
  uint64_t ComponentsRevision() const { return componentsRevision_; }

  /// Calls the named method on every component of this object that has it; components without
  /// it ignore the message. Returns whether any component received it.
  bool SendMessage(std::string_view method, const MethodArg& arg = {});
  /// As SendMessage, on this object and every descendant.
  bool BroadcastMessage(std::string_view method, const MethodArg& arg = {});

  GameObject* Parent() const;

 private:
  friend class Game;
  friend class Component;
  friend class Transform;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->destroyQueued_) out.push_back(t);
    for (Transform* child : transform_->Children()) child->GetGameObject()->CollectInChildren(out, includeInactive);
  }

  Game& game_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyQueued_ = false;
  bool pendingBuild_ = false;  // made for a tree whose lifecycle starts with ActivateBuilt
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
  uint64_t componentsRevision_ = 0;
  void ComponentsChanged();
};

template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}

}  // namespace bh
