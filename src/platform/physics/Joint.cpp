/*
 * Registers joints with the physics world while enabled and removes them on destruction.
 */
#include "platform/physics/Joint.h"

#include "platform/core/Game.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

namespace bh {

Joint::~Joint() {
  if (link_.proxy) link_.proxy->world->RemoveJoint(link_.proxy);
}

void Joint::OnEnable() { Physics(GetGame())->Register(*this); }

void Joint::OnDisable() {
  if (auto* world = GetGame().FindSystem<PhysicsWorld>()) world->Unregister(*this);
}

bool Joint::IsActive() const {
  if (!link_.proxy) return false;
  link_.proxy->world->Flush();
  // The proxy is read again after Flush; one without a constraint does not count as active.
  return link_.proxy && link_.proxy->constraint != nullptr;
}

}  // namespace bh
