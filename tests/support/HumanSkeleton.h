#pragma once
// A humanoid skeleton for tests: the "mixamorig:" bones of a 1.8 m soldier facing +Z (Y up, his
// right hand toward +X), built in T-pose with every bone unturned, plus a rifle in a "Weapon
// Socket" under the right hand with a muzzle and a grip for the left hand. HoldRifle() bends the
// arms into a two-handed hold, as an animation would.
#include <string>

#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/render/MeshRenderer.h"

namespace bh::test {

struct HumanSkeleton {
  GameObject* root = nullptr;
  Transform* rifle = nullptr;
  Transform* muzzle = nullptr;
  Transform* grip = nullptr;

  Transform* Bone(const std::string& name) const { return root->GetTransform()->FindDescendant("mixamorig:" + name); }
};

namespace skeleton_detail {
inline Transform* AddBone(Game& game, Transform* parent, const std::string& name, Vector3 worldPosition) {
  Transform* t = game.CreateGameObject("mixamorig:" + name, parent)->GetTransform();
  t->SetPosition(worldPosition);
  return t;
}
}  // namespace skeleton_detail

inline HumanSkeleton MakeHumanSkeleton(Game& game, const std::string& name = "Soldier", Vector3 at = {}) {
  using skeleton_detail::AddBone;
  HumanSkeleton s;
  s.root = game.CreateGameObject(name);
  s.root->GetTransform()->SetPosition(at);
  Transform* hips = AddBone(game, s.root->GetTransform(), "Hips", at + Vector3{0, 1.0f, 0});
  Transform* spine = AddBone(game, hips, "Spine", at + Vector3{0, 1.1f, 0});
  Transform* spine1 = AddBone(game, spine, "Spine1", at + Vector3{0, 1.22f, 0});
  Transform* spine2 = AddBone(game, spine1, "Spine2", at + Vector3{0, 1.34f, 0});
  Transform* neck = AddBone(game, spine2, "Neck", at + Vector3{0, 1.5f, 0});
  AddBone(game, neck, "Head", at + Vector3{0, 1.6f, 0});
  for (float side : {-1.0f, 1.0f}) {
    const std::string s0 = side < 0 ? "Left" : "Right";
    Transform* shoulder = AddBone(game, spine2, s0 + "Shoulder", at + Vector3{side * 0.06f, 1.45f, 0});
    Transform* arm = AddBone(game, shoulder, s0 + "Arm", at + Vector3{side * 0.18f, 1.45f, 0});
    Transform* fore = AddBone(game, arm, s0 + "ForeArm", at + Vector3{side * 0.47f, 1.45f, 0});
    AddBone(game, fore, s0 + "Hand", at + Vector3{side * 0.73f, 1.45f, 0});
    Transform* up = AddBone(game, hips, s0 + "UpLeg", at + Vector3{side * 0.1f, 0.95f, 0});
    Transform* leg = AddBone(game, up, s0 + "Leg", at + Vector3{side * 0.1f, 0.52f, 0});
    AddBone(game, leg, s0 + "Foot", at + Vector3{side * 0.1f, 0.1f, 0});
  }
  // The rifle, carried by the right hand; its drawn body is a long box.
  Transform* hand = s.Bone("RightHand");
  Transform* socket = game.CreateGameObject("Weapon Socket", hand)->GetTransform();
  s.rifle = game.CreateGameObject("Rifle", socket)->GetTransform();
  s.rifle->SetLocalPosition({0, 0, -0.2f});
  Transform* stock = game.CreateGameObject("Body", s.rifle)->GetTransform();
  stock->SetLocalPosition({0, 0, 0.25f});
  stock->SetLocalScale({0.06f, 0.12f, 0.8f});
  stock->GetGameObject()->AddComponent<MeshRenderer>();
  s.muzzle = game.CreateGameObject("Muzzle", s.rifle)->GetTransform();
  s.muzzle->SetLocalPosition({0, 0.03f, 0.65f});
  s.grip = game.CreateGameObject("Grip", s.rifle)->GetTransform();
  s.grip->SetLocalPosition({0, -0.04f, 0.25f});
  return s;
}

/// Bends the arms so that the right hand holds the rifle at the chest, pointing ahead (+Z).
inline void HoldRifle(const HumanSkeleton& s) {
  s.Bone("RightArm")->SetLocalEulerAngles({0, -80, -30});
  s.Bone("RightForeArm")->SetLocalEulerAngles({0, -70, 0});
  s.Bone("LeftArm")->SetLocalEulerAngles({0, 60, 30});
  s.Bone("LeftForeArm")->SetLocalEulerAngles({0, 40, 0});
  Transform* socket = s.rifle->GetParent();
  socket->SetRotation(s.root->GetTransform()->GetRotation());
  socket->SetLocalPosition({});
}

}  // namespace bh::test
