#pragma once
// A ragdoll built from the humanoid skeleton under its object ("mixamorig:Hips", "mixamorig:Spine1",
// ...): one body per main bone (boxes for the pelvis and chest, capsules for the head and limbs)
// sized from the bone lengths, held together by joints with anatomical limits (cone-twist for the
// neck, spine, shoulders and hips; hinges for elbows and knees). The bodies live on objects of
// their own under a "Ragdoll" child, on the ragdoll layer, built at Start (kinematic, colliders
// off) and kept out of the physics world (their Rigidbody disabled) while the animation poses the
// bones. Activate() lets them fall from the animated pose with the speed each bone had, and from
// then on the bones follow the bodies. Game code that switches the bodies to dynamic itself
// (isKinematic = false, colliders on, a push) gets the same at the end of that frame.
#include <string>
#include <vector>

#include "platform/animation/FreshOnCopy.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class Transform;
class Rigidbody;
class Collider;

class Ragdoll final : public Component {
  BH_COMPONENT(Ragdoll, Component)

 public:
  /// Mass of the whole body in kg, shared among the parts by their usual proportions [Limits: > 0].
  float totalMass = 70.0f;
  /// Scales every part's width (1: an average build) [Limits: 0.2..3].
  float thickness = 1.0f;
  /// The held weapon: dropped as a body of its own when the ragdoll activates.
  Handle<Transform> weapon;
  /// Mass of the dropped weapon in kg [Limits: > 0].
  float weaponMass = 3.5f;
  /// Physics layer of the bodies (and the dropped weapon), by name.
  std::string layer = "Ragdoll";
  /// Bodies that moved and turned less than these mean speeds (m/s, rad/s) over 'settleSeconds'
  /// are put to sleep; three seconds after the fall the allowance grows, so that bodies creeping
  /// on their joint limits come to rest too [Limits: >= 0].
  float settleSpeed = 0.12f;
  float settleAngularSpeed = 0.6f;
  float settleSeconds = 0.5f;

  static void DescribeFields(FieldBuilder<Ragdoll>& f) {
    f("totalMass", &Ragdoll::totalMass)("thickness", &Ragdoll::thickness)("weapon", &Ragdoll::weapon);
    f("weaponMass", &Ragdoll::weaponMass)("layer", &Ragdoll::layer)("settleSpeed", &Ragdoll::settleSpeed);
    f("settleAngularSpeed", &Ragdoll::settleAngularSpeed)("settleSeconds", &Ragdoll::settleSeconds);
  }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

  /// Turns the character into a ragdoll: the Animator and IK components on the object and below
  /// are disabled, the bodies fall from the current pose with each bone's speed over the last
  /// frame, 'impulse' (N*s, zero: none) pushes the body nearest to 'point', and the weapon drops.
  /// Later calls only add their impulse.
  void Activate(Vector3 impulse = {}, Vector3 point = {});
  /// Whether the bodies are dynamic (by Activate or by game code).
  bool IsActive() const;
  /// Whether the bodies (and the dropped weapon) have come to rest and sleep.
  bool IsSettled() const;

  /// One part of the ragdoll: the bone it moves and the body that moves it.
  struct Part {
    std::string name;
    Handle<Transform> bone;
    Handle<Rigidbody> body;
    /// The body's rotation relative to the bone's (the body's Y axis runs along the bone).
    Quaternion boneToBody;
    /// Velocities of the bone over the last frame before the ragdoll was let go (world, m/s and rad/s).
    Vector3 velocity;
    Vector3 angularVelocity;
    /// The bone's world pose at the end of the last two frames before the ragdoll was let go
    /// (worked out when it is let go).
    Vector3 lastPosition, previousPosition;
    Quaternion lastRotation, previousRotation;
    float lastDt = 0.0f;
    bool tracked = false;
    /// Where the bone is among the tracked bones (-1: not tracked).
    int node = -1;
  };
  /// The parts built, parents first (empty before Start or when the skeleton lacks its hips).
  const std::vector<Part>& Parts() const { return rt_->parts; }
  /// The body of the part moving 'boneName' ("mixamorig:LeftForeArm"), or null.
  Rigidbody* BodyOf(const std::string& boneName) const;
  /// The dropped weapon's body once the ragdoll is active.
  Rigidbody* WeaponBody() const;

  /// Called by the animation system after IK: notes the animated pose, or the bones follow the
  /// falling bodies.
  void FollowBones(float dt);
  int& SystemSlot() { return rt_->systemSlot; }

 private:
  struct Runtime {
    std::vector<Part> parts;
    Handle<GameObject> container;
    Handle<Rigidbody> weaponBody;
    bool activated = false;
    bool settled = false;
    // Settled, every body was found asleep at the physics world's wake revision 'quietAt': while
    // the revision holds none has woken, and the bodies need not be looked at.
    bool quiet = false;
    uint32_t quietAt = 0;
    struct Pose {
      Vector3 position;
      Quaternion rotation;
    };
    // The bodies' poses taken a few times per settling window, oldest first, so that a ragdoll
    // comes to rest as soon as its last 'settleSeconds' were still, not at the end of a fixed window.
    struct Snapshot {
      float at = 0.0f;  // activeSeconds when taken
      std::vector<Pose> poses;
    };
    std::vector<Snapshot> snapshots;
    std::vector<Pose> restPoses;     // where the bodies came to rest, in the order of 'bodies'
    std::vector<Rigidbody*> bodies;  // this step's bodies (kept to spare an allocation per step)
    float activeSeconds = 0.0f;      // since the ragdoll was let go
    int systemSlot = -1;

    // While the animation poses the bones, the local poses of every bone from the object down to
    // the parts' bones are noted each frame (the last two frames); the world poses the bodies start
    // from are worked out from them only when the ragdoll is let go, so that a living character
    // does not bring its skeleton's world poses up to date every frame for this.
    struct TrackedNode {
      Handle<Transform> transform;
      const Transform* parent = nullptr;  // as found when the list was made
      int parentNode = -1;                // -1: the ragdoll's own object
    };
    struct LocalPose {
      Vector3 position;
      Quaternion rotation;
      Vector3 scale;
    };
    struct TrackedFrame {
      Matrix4x4 rootMatrix;  // the object's local-to-world matrix and rotation
      Quaternion rootRotation;
      std::vector<LocalPose> locals;  // by node
      float dt = 0.0f;
    };
    std::vector<TrackedNode> nodes;
    bool nodesBuilt = false;
    TrackedFrame frames[2];
    int lastFrame = 0;   // index of the latest frame in 'frames'
    int framesSeen = 0;  // frames noted since the list was made (counts to 2)
  };
  void Build();
  bool BuildPart(const struct RagdollPartLayout& layout, Transform& root, int bodyLayer);
  void LetGo();
  void DropWeapon();
  bool IsPartCollider(const Collider* c) const;
  void SwitchOffAnimation();
  void TrackBones(float dt);
  void BuildTrackedNodes();
  void WorkOutTrackedPoses();
  void BonesFollowBodies();
  /// Whether a body moves fast enough to have been pushed rather than woken with its neighbours.
  bool Pushed(const std::vector<Rigidbody*>& bodies) const;
  Part* Find(const std::string& name);
  FreshOnCopy<Runtime> rt_;
};

}  // namespace bh
