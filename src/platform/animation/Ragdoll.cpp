#include "platform/animation/Ragdoll.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/animation/AimIK.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace bh {

enum class RagdollShape { Box, Capsule };
enum class RagdollJoint { None, Cone, Hinge };

/// How one part is made from the skeleton. Lengths are in units of the bone's length (bone to
/// tip); cone limits are twist about the bone, swing1 about the second axis (at most 85 degrees),
/// swing2 about the third (the larger swing goes there: limits on the second axis near 90 degrees
// would let the twist run free); a hinge bends 0..bend degrees to the front (elbows) or the back
// (knees).
struct RagdollPartLayout {
  const char* bone;
  const char* tip;
  const char* parent;
  RagdollShape shape;
  float radius;  // limbs: of the length; torso boxes: depth as a share of the width
  float reach;   // length of the part past the bone, in bone lengths (a forearm carries its hand)
  float massShare;
  RagdollJoint joint;
  float twist, swing1, swing2;  // cone: +-twist, +-swing1, +-swing2; hinge: bend, side play, twist play
  int bendToFront;              // hinges: +1 bends to the character's front, -1 to the back
  int swingAbout;               // cones: the second axis is the character's 0 right, 1 up, 2 front
};

namespace {

constexpr const char* kPrefix = "mixamorig:";
constexpr const char* kContainer = "Ragdoll";

// Parents before children. Shares of the mass sum to 1.
constexpr RagdollPartLayout kParts[] = {
    {"Hips", "Spine1", nullptr, RagdollShape::Box, 0.6f, 1.0f, 0.16f, RagdollJoint::None, 0, 0, 0, 0, 0},
    {"Spine1", "Neck", "Hips", RagdollShape::Box, 0.6f, 1.0f, 0.27f, RagdollJoint::Cone, 15, 30, 20, 0, 0},
    {"Head", nullptr, "Spine1", RagdollShape::Capsule, 0, 0, 0.08f, RagdollJoint::Cone, 40, 35, 25, 0, 0},
    {"LeftArm", "LeftForeArm", "Spine1", RagdollShape::Capsule, 0.2f, 1.0f, 0.03f, RagdollJoint::Cone, 30, 45, 85, 0,
     1},
    {"LeftForeArm", "LeftHand", "LeftArm", RagdollShape::Capsule, 0.17f, 1.35f, 0.025f, RagdollJoint::Hinge, 140, 5, 15,
     1, 0},
    {"RightArm", "RightForeArm", "Spine1", RagdollShape::Capsule, 0.2f, 1.0f, 0.03f, RagdollJoint::Cone, 30, 45, 85, 0,
     1},
    {"RightForeArm", "RightHand", "RightArm", RagdollShape::Capsule, 0.17f, 1.35f, 0.025f, RagdollJoint::Hinge, 140, 5,
     15, 1, 0},
    {"LeftUpLeg", "LeftLeg", "Hips", RagdollShape::Capsule, 0.17f, 1.0f, 0.115f, RagdollJoint::Cone, 20, 35, 80, 0, 2},
    {"LeftLeg", "LeftFoot", "LeftUpLeg", RagdollShape::Capsule, 0.13f, 1.05f, 0.065f, RagdollJoint::Hinge, 140, 5, 10,
     -1, 0},
    {"RightUpLeg", "RightLeg", "Hips", RagdollShape::Capsule, 0.17f, 1.0f, 0.115f, RagdollJoint::Cone, 20, 35, 80, 0,
     2},
    {"RightLeg", "RightFoot", "RightUpLeg", RagdollShape::Capsule, 0.13f, 1.05f, 0.065f, RagdollJoint::Hinge, 140, 5,
     10, -1, 0},
};

constexpr float kDrag = 0.1f, kAngularDrag = 2.0f;
// Game seconds after the fall begins from which a ragdoll that still creeps is stopped anyway.
constexpr float kPatientSeconds = 1.5f;
// How often within a settling window the bodies' poses are noted.
constexpr int kSnapshotsPerWindow = 5;
// A settled ragdoll woken with a body faster than this (m/s, rad/s) was pushed; slower, it was
// only woken along with bodies it lies against.
constexpr float kPushedSpeed = 0.5f, kPushedAngularSpeed = 3.0f;

std::string BoneName(const char* part) { return std::string(kPrefix) + part; }

// Angular velocity (rad/s, world axes) that turns 'from' into 'to' over dt.
Vector3 AngularVelocity(Quaternion from, Quaternion to, float dt) {
  Quaternion delta = to * Quaternion::Inverse(from);
  if (delta.w < 0.0f) delta = {-delta.x, -delta.y, -delta.z, -delta.w};
  float angle = 0.0f;
  Vector3 axis;
  delta.ToAngleAxis(angle, axis);
  if (!std::isfinite(angle) || angle < 1e-4f || axis.SqrMagnitude() < 1e-12f) return Vector3::zero();
  return axis.Normalized() * (angle * Mathf::Deg2Rad / dt);
}

// The local box around the weapon's shown parts (a socket holding several guns: the one in hand),
// in the weapon's own space.
Bounds WeaponBox(Transform& weapon) {
  Bounds box;
  bool any = false;
  for (MeshRenderer* r : weapon.GetGameObject()->GetComponentsInChildren<MeshRenderer>(false)) {
    const Vector3 h = PrimitiveHalfExtents(r->shape);
    const Transform* t = r->GetTransform();
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 local{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z};
      const Vector3 p = weapon.InverseTransformPoint(t->TransformPoint(local));
      if (!any)
        box = Bounds(p, Vector3::zero());
      else
        box.Encapsulate(p);
      any = true;
    }
  }
  if (!any) box = Bounds({0, 0, 0.3f}, {0.06f, 0.15f, 0.8f});  // a rifle's size when nothing is drawn
  return box;
}

}  // namespace

void Ragdoll::OnEnable() { Animations(GetGame()).Register(*this); }

void Ragdoll::OnDisable() {
  if (AnimationSystem* sys = GetGame().FindSystem<AnimationSystem>()) sys->Unregister(*this);
}

void Ragdoll::Start() { Build(); }

Ragdoll::Part* Ragdoll::Find(const std::string& name) {
  for (Part& p : rt_->parts)
    if (p.name == name) return &p;
  return nullptr;
}

Rigidbody* Ragdoll::BodyOf(const std::string& boneName) const {
  for (const Part& p : rt_->parts)
    if (p.name == boneName) return p.body.Get();
  return nullptr;
}

Rigidbody* Ragdoll::WeaponBody() const { return rt_->weaponBody.Get(); }

void Ragdoll::Build() {
  Runtime& rt = rt_.value;
  Transform& root = *GetTransform();
  // A copy of a built character brings the old bodies along; they are rebuilt for this one.
  if (Transform* old = root.Find(kContainer)) GetGame().DestroyImmediate(old->GetGameObject());
  if (!root.FindDescendant(BoneName("Hips"))) {
    GetGame().GetLog().Warning(fmt::format("Ragdoll on '{}': no '{}' bone below it", GetName(), BoneName("Hips")),
                               GetName());
    return;
  }
  int bodyLayer = GetGame().State<PhysicsLayers>().NameToLayer(layer);
  if (bodyLayer < 0) {
    GetGame().GetLog().Warning(fmt::format("Ragdoll on '{}': unknown layer '{}'", GetName(), layer), GetName());
    bodyLayer = GetGameObject()->GetLayer();
  }
  GameObject* container = GetGame().CreateGameObject(kContainer, &root);
  container->SetLayer(bodyLayer);
  rt.container = container;
  for (const RagdollPartLayout& layout : kParts) BuildPart(layout, root, bodyLayer);
  // The joints take their rest pose now, from the skeleton as authored; then the bodies leave the
  // world until the ragdoll is let go, so that a living soldier's ragdoll costs the physics nothing.
  for (const Part& p : rt.parts)
    if (Rigidbody* body = p.body.Get())
      if (auto* j = body->GetComponent<CharacterJoint>()) j->IsActive();
  for (const Part& p : rt.parts)
    if (Rigidbody* body = p.body.Get()) body->SetEnabled(false);
  rt.nodesBuilt = false;  // tracking may have begun before the parts were made
}

bool Ragdoll::BuildPart(const RagdollPartLayout& layout, Transform& root, int bodyLayer) {
  Runtime& rt = rt_.value;
  Transform* bone = root.FindDescendant(BoneName(layout.bone));
  Part* parent = layout.parent ? Find(BoneName(layout.parent)) : nullptr;
  if (!bone || (layout.parent && !parent)) return false;
  Transform* tip = layout.tip ? root.FindDescendant(BoneName(layout.tip)) : nullptr;
  if (!tip && layout.tip && std::string(layout.tip) == "Spine1") tip = root.FindDescendant(BoneName("Spine"));
  const Vector3 up = root.Up(), front = root.Forward(), right = root.Right();
  const float build = std::clamp(thickness, 0.2f, 3.0f);

  // The part's axis: from the bone to its tip (the head continues the neck).
  Vector3 along;
  float length = 0.0f;
  if (tip) {
    along = tip->GetPosition() - bone->GetPosition();
    length = along.Magnitude();
  } else if (Transform* neck = root.FindDescendant(BoneName("Neck"))) {
    along = bone->GetPosition() - neck->GetPosition();
  }
  if (along.SqrMagnitude() < 1e-8f) along = up;
  along = along.Normalized();
  const Vector3 hint = std::fabs(Vector3::Dot(along, front)) < 0.9f ? front : up;
  // The body's Y axis runs along the bone, its Z toward the character's front.
  const Quaternion bodyRotation = Quaternion::LookRotation(hint - along * Vector3::Dot(hint, along), along);

  GameObject* go = GetGame().CreateGameObject(BoneName(layout.bone), rt.container->GetTransform());
  go->SetLayer(bodyLayer);
  go->GetTransform()->SetPositionAndRotation(bone->GetPosition(), bodyRotation);

  auto* body = go->AddComponent<Rigidbody>();
  body->mass = std::max(0.1f, totalMass * layout.massShare);
  body->isKinematic = true;
  // Damped enough that a body lying on its limits comes to rest instead of creeping.
  body->angularDrag = kAngularDrag;
  body->drag = kDrag;
  body->maxAngularVelocity = 25.0f;

  // The character's proportions: shoulder and hip spreads size the torso, the stature the head.
  auto spread = [&](const char* a, const char* b) {
    Transform* ta = root.FindDescendant(BoneName(a));
    Transform* tb = root.FindDescendant(BoneName(b));
    return ta && tb ? Vector3::Distance(ta->GetPosition(), tb->GetPosition()) : 0.0f;
  };
  if (layout.shape == RagdollShape::Box) {
    const float hips = spread("LeftUpLeg", "RightUpLeg"), shoulders = spread("LeftArm", "RightArm");
    const float width = std::max(0.1f, (layout.parent ? shoulders * 0.9f : hips * 1.7f)) * build;
    const float low = layout.parent ? 0.0f : 0.45f;  // the pelvis reaches below the hip joint
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {width, std::max(0.05f, length * (layout.reach + low)), width * layout.radius};
    box->center = {0, length * (layout.reach - low) * 0.5f, 0};
    box->SetEnabled(false);
  } else {
    float radius = length * layout.radius * build, height = length * layout.reach, center = height * 0.5f;
    if (!tip) {  // the head: sized from the stature
      Transform* foot = root.FindDescendant(BoneName("LeftFoot"));
      const float stature = foot ? Vector3::Dot(bone->GetPosition() - foot->GetPosition(), up) : 1.5f;
      radius = std::max(0.05f, 0.07f * stature) * build;
      height = radius * 2.3f;
      center = radius * 0.9f;
    }
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->radius = std::max(0.01f, radius);
    capsule->height = std::max(height, 2.0f * capsule->radius);
    capsule->center = {0, center, 0};
    capsule->direction = 1;
    capsule->SetEnabled(false);
  }

  if (parent && layout.joint != RagdollJoint::None) {
    auto* joint = go->AddComponent<CharacterJoint>();
    joint->connectedBody = parent->body;
    joint->anchor = Vector3::zero();
    Transform* t = go->GetTransform();
    if (layout.joint == RagdollJoint::Cone) {
      joint->axis = Vector3::up();  // along the bone
      joint->swingAxis = t->InverseTransformDirection(layout.swingAbout == 2   ? front
                                                      : layout.swingAbout == 1 ? up
                                                                               : right);
      joint->lowTwistLimit.limit = -layout.twist;
      joint->highTwistLimit.limit = layout.twist;
      joint->swing1Limit.limit = layout.swing1;
      joint->swing2Limit.limit = layout.swing2;
    } else {
      // The hinge bends the part away from the line of its parent: in the plane it is bent in
      // already, or, held straight, toward the front (elbows) or the back (knees). The limits count
      // from the rest pose, so a limb that rests bent may straighten by as much as it is bent.
      const Vector3 upper = (bone->GetPosition() - parent->bone->GetPosition()).Normalized();
      Vector3 hinge = Vector3::Cross(upper, along);
      float bent = 0.0f;
      if (hinge.Magnitude() > std::sin(5.0f * Mathf::Deg2Rad)) {
        bent = Vector3::Angle(upper, along);
      } else {
        hinge = Vector3::Cross(along, front * static_cast<float>(layout.bendToFront));
        if (hinge.SqrMagnitude() < 1e-6f) hinge = right;
      }
      joint->axis = t->InverseTransformDirection(hinge.Normalized());
      joint->swingAxis = Vector3::up();
      joint->lowTwistLimit.limit = -std::min(bent, layout.twist);
      joint->highTwistLimit.limit = std::max(0.0f, layout.twist - bent);
      joint->swing1Limit.limit = layout.swing2;
      joint->swing2Limit.limit = layout.swing1;
    }
  }

  Part part;
  part.name = BoneName(layout.bone);
  part.bone = bone;
  part.body = body;
  part.boneToBody = Quaternion::Inverse(bone->GetRotation()) * bodyRotation;
  rt.parts.push_back(part);
  return true;
}

bool Ragdoll::IsActive() const {
  for (const Part& p : rt_->parts)
    if (const Rigidbody* b = p.body.Get(); b && !b->isKinematic) return true;
  return false;
}

bool Ragdoll::IsSettled() const { return rt_->settled; }

void Ragdoll::SwitchOffAnimation() {
  GameObject& self = *GetGameObject();
  for (Animator* a : self.GetComponentsInChildren<Animator>(true)) a->SetEnabled(false);
  for (AimIK* ik : self.GetComponentsInChildren<AimIK>(true)) ik->SetEnabled(false);
  for (LimbIK* ik : self.GetComponentsInChildren<LimbIK>(true)) ik->SetEnabled(false);
}

void Ragdoll::Activate(Vector3 impulse, Vector3 point) {
  Runtime& rt = rt_.value;
  if (!rt.activated) LetGo();
  if (impulse.SqrMagnitude() <= 0.0f) return;
  Rigidbody* nearest = nullptr;
  float best = Mathf::Infinity;
  for (Part& p : rt.parts) {
    Rigidbody* b = p.body.Get();
    if (!b) continue;
    const float d = Vector3::Distance(b->ClosestPointOnBounds(point), point);
    if (d < best) best = d, nearest = b;
  }
  if (nearest) nearest->AddForceAtPosition(impulse, nearest->ClosestPointOnBounds(point), ForceMode::Impulse);
}

void Ragdoll::LetGo() {
  Runtime& rt = rt_.value;
  rt.activated = true;
  rt.settled = false;
  rt.activeSeconds = 0.0f;
  rt.snapshots.clear();
  // The bodies join the world where the bones are shown now (as dynamic bodies, whoever let go).
  for (Part& p : rt.parts)
    if (Rigidbody* b = p.body.Get()) {
      if (Transform* bone = p.bone.Get())
        b->GetTransform()->SetPositionAndRotation(bone->GetPosition(), bone->GetRotation() * p.boneToBody);
      b->isKinematic = false;
      b->SetEnabled(true);
    }
  SwitchOffAnimation();
  std::vector<Collider*> own;
  for (Part& p : rt.parts)
    if (Rigidbody* b = p.body.Get())
      for (Collider* c : b->GetGameObject()->GetComponents<Collider>()) {
        c->SetEnabled(true);
        own.push_back(c);
      }
  PhysicsWorld& world = PhysicsWorld::Of(GetGame());
  // The character's hit boxes and other colliders are not in the bodies' way.
  for (Collider* c : GetGameObject()->GetComponentsInChildren<Collider>(false))
    if (!IsPartCollider(c) && c->IsEnabled())
      for (Collider* mine : own) world.IgnoreCollision(mine, c);
  // Parts that overlap in the pose they start from (an arm across the chest) pass through each
  // other rather than burst apart.
  for (size_t i = 0; i < own.size(); ++i)
    for (size_t j = i + 1; j < own.size(); ++j)
      if (own[i]->GetBounds().Intersects(own[j]->GetBounds())) world.IgnoreCollision(own[i], own[j]);
  // Each body carries on with its bone's motion over the last frame (on top of any push given already).
  WorkOutTrackedPoses();
  for (Part& p : rt.parts)
    if (Rigidbody* b = p.body.Get(); b && p.tracked) {
      p.velocity = (p.lastPosition - p.previousPosition) / p.lastDt;
      p.angularVelocity = AngularVelocity(p.previousRotation, p.lastRotation, p.lastDt);
      b->SetVelocity(b->GetVelocity() + p.velocity);
      b->SetAngularVelocity(b->GetAngularVelocity() + p.angularVelocity);
    }
  DropWeapon();
}

bool Ragdoll::IsPartCollider(const Collider* c) const {
  const Rigidbody* body = c->GetAttachedRigidbody();
  for (const Part& p : rt_->parts)
    if (body && p.body.Get() == body) return true;
  return false;
}

void Ragdoll::DropWeapon() {
  Runtime& rt = rt_.value;
  Transform* gun = weapon.Get();
  if (!gun || rt.weaponBody) return;
  Vector3 velocity;
  for (Transform* t = gun->GetParent(); t; t = t->GetParent())
    if (Part* p = Find(t->GetName()); p && p->bone.Get() == t) {
      velocity = p->velocity;
      break;
    }
  const Bounds box = WeaponBox(*gun);
  gun->SetParent(rt.container->GetTransform(), true);
  gun->GetGameObject()->SetLayer(rt.container->GetLayer());
  auto* collider = gun->GetGameObject()->AddComponent<BoxCollider>();
  collider->center = box.center;
  collider->size = Vector3::Max(box.extents * 2.0f, Vector3::one() * 0.02f);
  auto* body = gun->GetGameObject()->AddComponent<Rigidbody>();
  body->mass = std::max(0.1f, weaponMass);
  body->angularDrag = 0.5f;
  body->SetVelocity(velocity);
  rt.weaponBody = body;
  PhysicsWorld& world = PhysicsWorld::Of(GetGame());
  // It leaves the hands it lies in, and passes through the character's hit boxes.
  for (Collider* c : GetGameObject()->GetComponentsInChildren<Collider>(false))
    if (c != collider && c->IsEnabled() && (!IsPartCollider(c) || c->GetBounds().Intersects(collider->GetBounds())))
      world.IgnoreCollision(collider, c);
}

void Ragdoll::FollowBones(float dt) {
  Runtime& rt = rt_.value;
  if (!rt.activated && IsActive()) LetGo();  // game code let the bodies go itself
  if (!rt.activated) {
    TrackBones(dt);
    return;
  }
  if (!rt.settled) BonesFollowBodies();
}

// Lists the transforms from the object down to each part's bone, parents first.
void Ragdoll::BuildTrackedNodes() {
  Runtime& rt = rt_.value;
  rt.nodes.clear();
  rt.nodesBuilt = true;
  rt.framesSeen = 0;
  Transform* root = GetTransform();
  std::vector<Transform*> path;
  for (Part& p : rt.parts) {
    p.node = -1;
    Transform* bone = p.bone.Get();
    if (!bone) continue;
    path.clear();
    Transform* t = bone;
    for (; t && t != root; t = t->GetParent()) path.push_back(t);
    if (!t) continue;  // no longer under the object
    int parentNode = -1;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
      int found = -1;
      for (int i = 0; i < static_cast<int>(rt.nodes.size()) && found < 0; ++i)
        if (rt.nodes[i].transform.Get() == *it) found = i;
      if (found < 0) {
        found = static_cast<int>(rt.nodes.size());
        rt.nodes.push_back({Handle<Transform>(*it), (*it)->GetParent(), parentNode});
      }
      parentNode = found;
    }
    p.node = parentNode;
  }
}

// Notes the bones' local poses of this frame; see TrackedNode.
void Ragdoll::TrackBones(float dt) {
  if (!(dt > 0.0f)) return;
  Runtime& rt = rt_.value;
  if (!rt.nodesBuilt) BuildTrackedNodes();
  // A bone gone or moved elsewhere in the skeleton: the list is made again and tracking restarts.
  bool changed = false;
  for (const Runtime::TrackedNode& n : rt.nodes) {
    const Transform* t = n.transform.Get();
    changed = changed || !t || t->GetParent() != n.parent;
  }
  if (changed) BuildTrackedNodes();
  rt.lastFrame ^= 1;
  Runtime::TrackedFrame& f = rt.frames[rt.lastFrame];
  const Transform* root = GetTransform();
  f.rootMatrix = root->LocalToWorldMatrix();
  f.rootRotation = root->GetRotation();
  f.dt = dt;
  f.locals.resize(rt.nodes.size());
  for (size_t i = 0; i < rt.nodes.size(); ++i) {
    const Transform* t = rt.nodes[i].transform.Get();
    f.locals[i] = {t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale()};
  }
  rt.framesSeen = std::min(rt.framesSeen + 1, 2);
}

// The parts' world poses at the end of the last two frames, from the noted local poses the way
// the transforms themselves compose them.
void Ragdoll::WorkOutTrackedPoses() {
  Runtime& rt = rt_.value;
  const int count = static_cast<int>(rt.nodes.size());
  struct World {
    Matrix4x4 matrix;
    Quaternion rotation;
    Vector3 position;
  };
  std::vector<World> world[2];
  for (int k = 0; k < 2 && k < rt.framesSeen; ++k) {
    const Runtime::TrackedFrame& f = rt.frames[k == 0 ? rt.lastFrame : rt.lastFrame ^ 1];
    world[k].resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const Runtime::LocalPose& l = f.locals[i];
      const int up = rt.nodes[i].parentNode;
      const Matrix4x4& parentMatrix = up < 0 ? f.rootMatrix : world[k][up].matrix;
      const Quaternion parentRotation = up < 0 ? f.rootRotation : world[k][up].rotation;
      World& w = world[k][i];
      w.matrix = parentMatrix * Matrix4x4::TRS(l.position, l.rotation, l.scale);
      w.rotation = Quaternion::Normalize(parentRotation * l.rotation);
      w.position = parentMatrix.MultiplyPoint3x4(l.position);
    }
  }
  for (Part& p : rt.parts) {
    p.tracked = rt.framesSeen == 2 && p.node >= 0;
    if (!p.tracked) continue;
    p.lastPosition = world[0][p.node].position;
    p.lastRotation = world[0][p.node].rotation;
    p.previousPosition = world[1][p.node].position;
    p.previousRotation = world[1][p.node].rotation;
    p.lastDt = rt.frames[rt.lastFrame].dt;
  }
}

void Ragdoll::BonesFollowBodies() {
  bool first = true;
  for (Part& p : rt_->parts) {
    Transform* bone = p.bone.Get();
    Rigidbody* body = p.body.Get();
    if (!bone || !body) continue;
    const Transform* t = body->GetTransform();
    const Quaternion rotation = t->GetRotation() * Quaternion::Inverse(p.boneToBody);
    // The hips take the body's place; the other bones turn only, so the skeleton keeps its lengths.
    if (first)
      bone->SetPositionAndRotation(t->GetPosition(), rotation);
    else
      bone->SetRotation(rotation);
    first = false;
  }
}

void Ragdoll::FixedUpdate() {
  Runtime& rt = rt_.value;
  if (!rt.activated) return;
  const float step = GetGame().Time().fixedDeltaTime;
  rt.activeSeconds += step;
  const uint32_t wakes = PhysicsWorld::Of(GetGame()).WakeRevision();
  if (rt.settled && rt.quiet && wakes == rt.quietAt) return;
  std::vector<Rigidbody*>& bodies = rt.bodies;
  bodies.clear();
  for (Part& p : rt.parts)
    if (Rigidbody* b = p.body.Get()) bodies.push_back(b);
  if (Rigidbody* gun = rt.weaponBody.Get()) bodies.push_back(gun);
  rt.quiet = false;
  if (rt.settled) {
    if (std::all_of(bodies.begin(), bodies.end(), [](Rigidbody* b) { return b->IsSleeping() || b->isKinematic; })) {
      rt.quiet = true;
      rt.quietAt = wakes;
      return;
    }
    // Bodies lying against others that still move (another ragdoll settling on this one) are
    // woken with them every step: touching bodies sleep only all together. Unless something
    // pushed it, the ragdoll goes back to sleep where it is rather than settle anew, which
    // would wake its neighbours in turn and keep them all awake for good.
    if (!Pushed(bodies)) {
      for (Rigidbody* b : bodies) b->Sleep();
      BonesFollowBodies();
      return;
    }
    // Something pushed it (a body falling on it, an explosion): it settles anew.
    rt.settled = false;
    rt.snapshots.clear();
  }
  // A body came or went (the weapon dropped, a part destroyed): the poses no longer compare.
  if (!rt.snapshots.empty() && rt.snapshots.back().poses.size() != bodies.size()) rt.snapshots.clear();
  const float window = std::max(settleSeconds, step);
  const float every = window / static_cast<float>(kSnapshotsPerWindow);
  const float slack = step * 0.5f;  // steps are whole; times are sums of them
  if (!rt.snapshots.empty() && rt.activeSeconds - rt.snapshots.back().at < every - slack) return;

  Runtime::Snapshot now;
  now.at = rt.activeSeconds;
  now.poses.reserve(bodies.size());
  for (Rigidbody* b : bodies) now.poses.push_back({b->GetTransform()->GetPosition(), b->GetTransform()->GetRotation()});
  // The latest snapshot at least a window old is what this one is measured against; older ones
  // are of no more use.
  int from = -1;
  for (int i = 0; i < static_cast<int>(rt.snapshots.size()); ++i)
    if (now.at - rt.snapshots[i].at >= window - slack) from = i;
  if (from > 0) rt.snapshots.erase(rt.snapshots.begin(), rt.snapshots.begin() + from);
  if (from < 0) {
    rt.snapshots.push_back(std::move(now));
    return;
  }
  // Bodies resting on their joint limits tremble and creep a little; what counts is how far each
  // one got over the whole window.
  const Runtime::Snapshot& then = rt.snapshots.front();
  const float span = now.at - then.at;
  float worst = 0.0f;
  for (size_t i = 0; i < bodies.size(); ++i) {
    const Transform* t = bodies[i]->GetTransform();
    const float moved = Vector3::Distance(t->GetPosition(), then.poses[i].position) / span;
    const float turned = Quaternion::Angle(t->GetRotation(), then.poses[i].rotation) * Mathf::Deg2Rad / span;
    worst = std::max({worst, moved / std::max(settleSpeed, 1e-4f), turned / std::max(settleAngularSpeed, 1e-4f)});
  }
  // A body still creeping a few seconds after the fall is let come to rest all the same: the
  // allowance grows by the settling speeds every second past kPatientSeconds.
  const float allowance = 1.0f + std::max(0.0f, rt.activeSeconds - kPatientSeconds);
  if (worst > allowance) {
    rt.snapshots.push_back(std::move(now));
    return;
  }
  rt.snapshots.clear();
  for (Rigidbody* b : bodies) b->Sleep();
  BonesFollowBodies();
  rt.settled = true;
}

bool Ragdoll::Pushed(const std::vector<Rigidbody*>& bodies) const {
  return std::any_of(bodies.begin(), bodies.end(), [](const Rigidbody* b) {
    return !b->isKinematic &&
           (b->GetVelocity().Magnitude() > kPushedSpeed || b->GetAngularVelocity().Magnitude() > kPushedAngularSpeed);
  });
}

}  // namespace bh
