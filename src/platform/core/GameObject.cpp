/*
 * Keeps an object's component list and passes named messages down the tree. Changes to the active
 * flag, layer and components are stored here first, then reported to the Game, which acts on them.
 * The constructor makes the Transform, so it sits in slot 0 and is freed last.
 */
#include "platform/core/GameObject.h"

#include <atomic>

#include "platform/core/Game.h"

namespace bh {

GameObject::GameObject(Game& game, std::string name) : game_(game), name_(std::move(name)) {
  game_.Objects().Register(*this);
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  t->gameObject_ = this;
  game_.Objects().Register(*t);
  components_.push_back(std::move(t));
  ComponentsChanged();
}

void GameObject::ComponentsChanged() {
  // One counter serves all objects on all threads, so no two lists share a value; relaxed order
  // suffices because only uniqueness matters.
  static std::atomic<uint64_t> next{1};
  componentsRevision_ = next.fetch_add(1, std::memory_order_relaxed);
}

GameObject::~GameObject() {
  // Components go before the object, last added first.
  while (!components_.empty()) components_.pop_back();
}

void GameObject::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    game_.GetLog().Warning(fmt::format("Layer {} is out of range 0..31; '{}' keeps layer {}", layer, name_, layer_));
    return;
  }
  if (layer == layer_) return;
  layer_ = layer;
  game_.OnLayerChanged();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  game_.OnActiveChanged(*this);
}

Component* GameObject::AddComponentInstance(std::unique_ptr<Component> component, uint32_t hookMask) {
  Component* raw = component.get();
  raw->gameObject_ = this;
  raw->hookMask_ = hookMask;
  game_.Objects().Register(*raw);
  components_.push_back(std::move(component));
  ComponentsChanged();
  // Comes last because Awake may run inside this call and look up the owner or sibling components.
  game_.OnComponentAdded(*this, *raw);
  return raw;
}

GameObject* GameObject::Parent() const {
  Transform* p = transform_->GetParent();
  return p ? p->GetGameObject() : nullptr;
}

bool GameObject::SendMessage(std::string_view method, const MethodArg& arg) {
  bool any = false;
  // Indexed, since a called method may add components and reallocate the list; those added are
  // called too.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i]->CallMethod(method, arg)) any = true;
  return any;
}

bool GameObject::BroadcastMessage(std::string_view method, const MethodArg& arg) {
  bool any = SendMessage(method, arg);
  // Copied so that a handler that reparents children does not disturb the walk.
  std::vector<Transform*> children = transform_->Children();
  for (Transform* c : children)
    if (c->GetGameObject()->BroadcastMessage(method, arg)) any = true;
  return any;
}

}  // namespace bh
