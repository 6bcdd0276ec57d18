#pragma once
// The humanoid skeleton every character shares: the bone names clips key and prefabs give their
// bone objects, each with its parent, and the body-part names game code asks the Animator for.
#include <array>
#include <cstdint>
#include <string_view>

namespace bh {

/// The bones GetBoneTransform can name; each maps to a child object by an authored name.
enum class HumanBodyBones {
  Hips,
  Spine,
  Chest,
  UpperChest,
  Neck,
  Head,
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  LastBone
};

struct HumanoidBone {
  std::string_view name;
  /// Index of the parent bone in kHumanoidBones; -1 for the root (the hips).
  int parent = -1;
};

/// Every bone, parents before children.
inline constexpr std::array<HumanoidBone, 20> kHumanoidBones = {{
    {"mixamorig:Hips", -1},          // 0
    {"mixamorig:Spine", 0},          // 1
    {"mixamorig:Spine1", 1},         // 2
    {"mixamorig:Spine2", 2},         // 3
    {"mixamorig:Neck", 3},           // 4
    {"mixamorig:Head", 4},           // 5
    {"mixamorig:LeftShoulder", 3},   // 6
    {"mixamorig:LeftArm", 6},        // 7
    {"mixamorig:LeftForeArm", 7},    // 8
    {"mixamorig:LeftHand", 8},       // 9
    {"mixamorig:RightShoulder", 3},  // 10
    {"mixamorig:RightArm", 10},      // 11
    {"mixamorig:RightForeArm", 11},  // 12
    {"mixamorig:RightHand", 12},     // 13
    {"mixamorig:LeftUpLeg", 0},      // 14
    {"mixamorig:LeftLeg", 14},       // 15
    {"mixamorig:LeftFoot", 15},      // 16
    {"mixamorig:RightUpLeg", 0},     // 17
    {"mixamorig:RightLeg", 17},      // 18
    {"mixamorig:RightFoot", 18},     // 19
}};

inline constexpr int kHumanoidBoneCount = static_cast<int>(kHumanoidBones.size());

/// A set of bones, bit i for kHumanoidBones[i].
using HumanoidBoneMask = uint32_t;
inline constexpr HumanoidBoneMask kAllHumanoidBones = (HumanoidBoneMask{1} << kHumanoidBoneCount) - 1;

/// Index in kHumanoidBones of the bone of that name, or -1.
int FindHumanoidBone(std::string_view name);
/// The bone and every bone below it.
HumanoidBoneMask HumanoidBoneAndDescendants(int bone);
/// The vocabulary bone a body part is, or -1 (UpperChest has none: the chest is Spine2, the last
/// spine bone, and Spine1 sits between it and the spine).
int HumanoidBoneOf(HumanBodyBones part);

}  // namespace bh
