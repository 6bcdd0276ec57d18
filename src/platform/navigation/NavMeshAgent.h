#pragma once
// Moves its object over the navigation mesh toward a destination: plans a path, accelerates up
// to speed along the path's corners, brakes to stop within stoppingDistance of the end, turns the
// body toward its motion and keeps it on the mesh surface (plus baseOffset). Paths that cross an
// off-mesh link stop at the link's start and report it; with autoTraverseOffMeshLink the agent
// crosses by itself, otherwise game code crosses (moving the Transform as it likes) and calls
// CompleteOffMeshLink. The component's enable switch takes the agent on and off the mesh: a
// disabled agent keeps no path and is placed again, where its Transform stands, when re-enabled.
//
// Agents are moved by the navigation service once per frame after Update and routines; a path
// asked for with SetDestination is planned there too, so pathPending is true until that frame's
// movement (longer if the planner's per-frame budget runs out).
//
// Agents steer around each other: one with others near it picks, among velocities close to the
// one it wants, one that keeps clear of them for the next seconds, and agents that still touch
// are pushed apart (the lower avoidancePriority keeps its way). An agent with no other near it
// moves exactly as it would alone.
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/navigation/NavMeshSystem.h"

namespace bh {

class OffMeshLink;

namespace detail {
struct NavAgentRuntime;
}

/// How carefully an agent steers around the others: more quality samples more velocities. With
/// NoObstacleAvoidance it goes its way through them (the others still keep clear of it).
enum class ObstacleAvoidanceType {
  NoObstacleAvoidance,
  LowQualityObstacleAvoidance,
  MedQualityObstacleAvoidance,
  GoodQualityObstacleAvoidance,
  HighQualityObstacleAvoidance,
};

/// The link an agent is on.
struct OffMeshLinkData {
  /// True while the agent is on a link.
  bool valid = false;
  /// Ends of the link on the mesh, in the direction of travel.
  Vector3 startPos;
  Vector3 endPos;
  /// The authoring component, when the link came from one.
  Handle<OffMeshLink> offMeshLink;
};

class NavMeshAgent : public Component {
  BH_COMPONENT(NavMeshAgent, Component)

 public:
  // ---- authored ----
  /// Top speed along the path, metres per second [Limits: >= 0].
  float speed = 3.5f;
  /// Largest change of velocity per second, metres per second squared [Limits: > 0].
  float acceleration = 8.0f;
  /// Turning speed of the body toward its motion, degrees per second [Limits: >= 0].
  float angularSpeed = 120.0f;
  /// The agent stops once it is this close to the end of its path (along the path), metres.
  float stoppingDistance = 0.0f;
  /// Height of the object's origin above the mesh surface, metres.
  float baseOffset = 0.0f;
  /// Size of the agent, metres; the mesh's clearance comes from the build settings, this
  /// sizes the search that puts the agent on the mesh.
  float radius = 0.5f;
  float height = 2.0f;
  /// Slow down toward the end of the path so the agent does not overshoot it.
  bool autoBraking = true;
  /// Cross off-mesh links without waiting for CompleteOffMeshLink.
  bool autoTraverseOffMeshLink = true;
  /// Turn the Transform toward the agent's motion; off, the rotation is left to game code.
  bool updateRotation = true;
  /// Write the simulated position to the Transform; off, only nextPosition moves.
  bool updatePosition = true;
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
  /// Who gives way when agents touch: the higher number steps aside for the lower, equals share
  /// [Limits: 0..99].
  int avoidancePriority = 50;

  static void DescribeFields(FieldBuilder<NavMeshAgent>& f);

  // ---- path ----
  /// Asks for a path to the mesh point nearest 'target'. False (and the current path kept) when
  /// the agent is not on the mesh or no mesh lies near 'target'.
  bool SetDestination(Vector3 target);
  /// The destination: the mesh point the last planned path heads for (kept after arrival), the
  /// asked point while a path is pending.
  Vector3 GetDestination() const;
  /// A requested path is still being planned.
  bool PathPending() const;
  bool HasPath() const;
  NavMeshPathStatus PathStatus() const;
  /// Distance left along the path's corners, metres: 0 without a path, Infinity while a path is
  /// pending.
  float RemainingDistance() const;
  /// Drops the path; the agent stops where it is.
  void ResetPath();
  /// The corners of the path from the agent's position to its end.
  bool GetPath(NavMeshPath& path) const;
  /// The corner the agent is heading for now.
  Vector3 SteeringTarget() const;

  // ---- motion ----
  /// While stopped the agent keeps its path but brakes to a halt; resuming continues along it.
  bool IsStopped() const { return isStopped_; }
  void SetStopped(bool stopped) { isStopped_ = stopped; }
  Vector3 GetVelocity() const;
  /// Overrides the current velocity (the agent accelerates again from it next frame).
  void SetVelocity(Vector3 velocity);
  /// The velocity the agent wants this frame (toward the steering target, braking included).
  Vector3 DesiredVelocity() const;
  /// The simulated position in the object's frame (mesh position + baseOffset).
  Vector3 GetNextPosition() const;
  /// Moves the simulated position toward 'position' over the mesh (walls stop it).
  void SetNextPosition(Vector3 position);
  /// Puts the agent at the mesh point nearest 'position', without a path. False when no mesh is near.
  bool Warp(Vector3 position);
  /// Enabled, active and standing on a mesh.
  bool IsOnNavMesh() const;

  // ---- off-mesh links ----
  bool IsOnOffMeshLink() const;
  OffMeshLinkData CurrentOffMeshLinkData() const;
  /// Ends the crossing: the agent stands at the link's end and continues its path.
  void CompleteOffMeshLink();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavMeshSystem;
  friend struct NavMeshSystem::Impl;
  // The runtime state lives in the service; copies of the component (spawning) start without it.
  struct RuntimeLink {
    detail::NavAgentRuntime* state = nullptr;
    RuntimeLink() = default;
    RuntimeLink(const RuntimeLink&) {}
    RuntimeLink& operator=(const RuntimeLink&) { return *this; }
  };
  RuntimeLink runtime_;
  Vector3 destination_;
  bool isStopped_ = false;
};

}  // namespace bh

BH_ENUM_NAMES(bh::ObstacleAvoidanceType, {"NoObstacleAvoidance", 0}, {"LowQualityObstacleAvoidance", 1},
              {"MedQualityObstacleAvoidance", 2}, {"GoodQualityObstacleAvoidance", 3},
              {"HighQualityObstacleAvoidance", 4});
