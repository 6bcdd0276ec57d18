/*
 * Connects a component to its object and, through it, to the game's lifecycle code, scheduler and
 * routines. The component holds just its own flags; SetEnabled hands the change to Game, which
 * runs the callbacks. Calls that go through GetGame need the component to be attached to an
 * object.
 */
#include "platform/core/Component.h"

#include "platform/core/Game.h"
#include "platform/core/GameObject.h"

namespace bh {

// Copies the enabled flag alone of this class's own fields: the owner, slots and lifecycle flags
// keep their defaults, so a clone is unlisted and wakes and starts for itself.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Component::~Component() = default;

const MethodTable& Component::GetMethodTable() const { return MethodTableOf<Component>(); }

const TypeInfo& Component::GetTypeInfo() const { return TypeOf<Component>(); }

const std::vector<RoleId>& Component::GetRoles() const { return RolesOf<Component>(); }

Transform* Component::GetTransform() const { return gameObject_ ? gameObject_->GetTransform() : nullptr; }

// Precondition: the component is attached, as gameObject_ is dereferenced directly.
Game& Component::GetGame() const { return gameObject_->GetGame(); }

const std::string& Component::GetName() const {
  static const std::string empty;
  return gameObject_ ? gameObject_->GetName() : empty;
}

bool Component::CompareTag(std::string_view tag) const { return gameObject_ && gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // enabled_ is kept even while the object is inactive; ActivateTree reads it when the object
  // becomes active.
  if (gameObject_) gameObject_->GetGame().SetComponentEnabled(*this, enabled);
}

bool Component::CallMethod(std::string_view name, const MethodArg& arg) {
  const MethodTable::Invoker* m = GetMethodTable().Find(name);
  if (!m) return false;
  (*m)(*this, arg);
  return true;
}

void Component::Invoke(std::string method, float delay) {
  GetGame().GetScheduler().Invoke(*this, std::move(method), delay);
}

void Component::InvokeRepeating(std::string method, float delay, float rate) {
  GetGame().GetScheduler().InvokeRepeating(*this, std::move(method), delay, rate);
}

void Component::CancelInvoke() { GetGame().GetScheduler().CancelInvoke(*this); }
void Component::CancelInvoke(std::string_view method) { GetGame().GetScheduler().CancelInvoke(*this, method); }
bool Component::IsInvoking() const { return GetGame().GetScheduler().IsInvoking(*this); }
bool Component::IsInvoking(std::string_view method) const { return GetGame().GetScheduler().IsInvoking(*this, method); }

RoutineHandle Component::StartRoutine(Routine routine) {
  // An unattached component or inactive object gets an empty handle and a warning, and the routine
  // is dropped.
  if (!gameObject_ || !gameObject_->ActiveInHierarchy()) {
    LogWarning(fmt::format("Routine couldn't be started because the game object '{}' is inactive!", GetName()));
    return {};
  }
  return GetGame().Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) { GetGame().Routines().Stop(handle); }

void Component::StopAllRoutines() { GetGame().Routines().StopAllOf(this); }

}  // namespace bh
