/*
 * Forwards the agent's public calls to the navigation service, which holds the simulated state;
 * the component keeps only a pointer to it. OnEnable obtains that pointer and OnDisable drops it,
 * so every other call that uses it tests it first. Without it, queries answer with neutral values
 * and commands do nothing or return false. Queries mostly read the state directly, while path
 * requests and moves over the mesh go through the service.
 */
#include "platform/navigation/NavMeshAgent.h"

#include "platform/core/Game.h"
#include "platform/navigation/NavMeshInternal.h"
#include "platform/navigation/OffMeshLink.h"

namespace bh {

// Registers the authored settings only; the destination, the stopped flag and the runtime link are
// left out.
void NavMeshAgent::DescribeFields(FieldBuilder<NavMeshAgent>& f) {
  f("speed", &NavMeshAgent::speed)("acceleration", &NavMeshAgent::acceleration)("angularSpeed",
                                                                                &NavMeshAgent::angularSpeed);
  f("stoppingDistance", &NavMeshAgent::stoppingDistance)("baseOffset", &NavMeshAgent::baseOffset);
  f("radius", &NavMeshAgent::radius)("height", &NavMeshAgent::height)("autoBraking", &NavMeshAgent::autoBraking);
  f("autoTraverseOffMeshLink", &NavMeshAgent::autoTraverseOffMeshLink)("updateRotation", &NavMeshAgent::updateRotation);
  f("updatePosition", &NavMeshAgent::updatePosition)("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType);
  f("avoidancePriority", &NavMeshAgent::avoidancePriority);
}

void NavMeshAgent::OnEnable() {
  // An agent that already has a state keeps it, so a repeated enable does not register it twice.
  if (!runtime_.state) runtime_.state = Navigation(GetGame())->impl_->Register(*this);
}

void NavMeshAgent::OnDisable() {
  if (!runtime_.state) return;
  // Looks the service up and tolerates its absence; the pointer is cleared below either way.
  if (auto* nav = GetGame().FindSystem<NavMeshSystem>()) nav->impl_->Unregister(*this);
  runtime_.state = nullptr;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
  if (!runtime_.state) {
    GetGame().GetLog().Error("SetDestination on '" + GetName() + "': the agent is not enabled and active", GetName());
    return false;
  }
  return Navigation(GetGame())->impl_->SetDestination(*runtime_.state, target);
}

Vector3 NavMeshAgent::GetDestination() const {
  const auto* rt = runtime_.state;
  // While a path is pending, rt->target is passed over in favour of destination_, which also
  // answers for a disabled agent.
  return rt && rt->targetKnown && !rt->pathPending ? rt->target : destination_;
}

bool NavMeshAgent::PathPending() const { return runtime_.state && runtime_.state->pathPending; }
bool NavMeshAgent::HasPath() const { return runtime_.state && runtime_.state->hasPath; }

NavMeshPathStatus NavMeshAgent::PathStatus() const {
  return runtime_.state ? runtime_.state->pathStatus : NavMeshPathStatus::PathInvalid;
}

float NavMeshAgent::RemainingDistance() const {
  const auto* rt = runtime_.state;
  if (!rt) return 0.0f;
  // Tested before hasPath, so an agent that still has a path while a new one is pending reports
  // Infinity, not the old distance.
  if (rt->pathPending) return Mathf::Infinity;
  return rt->hasPath ? rt->remaining : 0.0f;
}

void NavMeshAgent::ResetPath() {
  if (runtime_.state) Navigation(GetGame())->impl_->ResetPath(*runtime_.state);
}

bool NavMeshAgent::GetPath(NavMeshPath& path) const {
  // Cleared before the state test, so a disabled agent does not leave the caller with old corners.
  path.ClearCorners();
  return runtime_.state && Navigation(GetGame())->impl_->FillPath(*runtime_.state, path);
}

Vector3 NavMeshAgent::SteeringTarget() const {
  const auto* rt = runtime_.state;
  return rt ? rt->steeringTarget : GetTransform()->GetPosition();
}

Vector3 NavMeshAgent::GetVelocity() const { return runtime_.state ? runtime_.state->velocity : Vector3::zero(); }

void NavMeshAgent::SetVelocity(Vector3 velocity) {
  if (runtime_.state) runtime_.state->velocity = velocity;
}

Vector3 NavMeshAgent::DesiredVelocity() const {
  return runtime_.state ? runtime_.state->desiredVelocity : Vector3::zero();
}

Vector3 NavMeshAgent::GetNextPosition() const {
  const auto* rt = runtime_.state;
  if (!rt || !rt->placed) return GetTransform()->GetPosition();
  // With the mesh position at height 2 and baseOffset 0.5 this gives height 2.5; SetNextPosition
  // subtracts the same offset to get back to 2.
  return rt->position + Vector3::up() * baseOffset;
}

void NavMeshAgent::SetNextPosition(Vector3 position) {
  if (runtime_.state) Navigation(GetGame())->impl_->MoveTo(*runtime_.state, position - Vector3::up() * baseOffset);
}

bool NavMeshAgent::Warp(Vector3 position) {
  if (!runtime_.state) return false;
  return Navigation(GetGame())->impl_->Warp(*runtime_.state, position);
}

bool NavMeshAgent::IsOnNavMesh() const { return runtime_.state && runtime_.state->placed; }

bool NavMeshAgent::IsOnOffMeshLink() const { return runtime_.state && runtime_.state->onLink; }

OffMeshLinkData NavMeshAgent::CurrentOffMeshLinkData() const {
  OffMeshLinkData d;
  const auto* rt = runtime_.state;
  if (!rt || !rt->onLink) return d;
  d.valid = true;
  d.startPos = rt->linkStart;
  d.endPos = rt->linkEnd;
  const auto& owners = Navigation(GetGame())->impl_->linkOwners;
  // An index outside the owner list leaves offMeshLink at its default, yet the data stays valid
  // with both ends filled in.
  if (rt->linkUser < owners.size()) d.offMeshLink = owners[rt->linkUser];
  return d;
}

void NavMeshAgent::CompleteOffMeshLink() {
  if (runtime_.state) Navigation(GetGame())->impl_->CompleteLink(*runtime_.state);
}

}  // namespace bh
