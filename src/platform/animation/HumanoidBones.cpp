/*
 * Looks up entries of the shared bone table by name or body part, and gathers a bone's subtree as
 * a bit mask.
 */
#include "platform/animation/HumanoidBones.h"

#include <iterator>

namespace bh {

int FindHumanoidBone(std::string_view name) {
  for (int i = 0; i < kHumanoidBoneCount; ++i)
    if (kHumanoidBones[i].name == name) return i;
  return -1;
}

// Bone 10 gives bits 10 to 13, or 0x3C00. An index outside the table, such as the -1 of a failed
// lookup, gives an empty mask.
HumanoidBoneMask HumanoidBoneAndDescendants(int bone) {
  if (bone < 0 || bone >= kHumanoidBoneCount) return 0;
  HumanoidBoneMask mask = HumanoidBoneMask{1} << bone;
  // Parents come before children, so one pass sees every parent's membership first.
  for (int i = bone + 1; i < kHumanoidBoneCount; ++i)
    if (mask & (HumanoidBoneMask{1} << kHumanoidBones[i].parent)) mask |= HumanoidBoneMask{1} << i;
  return mask;
}

int HumanoidBoneOf(HumanBodyBones part) {
  static constexpr int kOf[] = {0, 1, 3, -1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  static_assert(std::size(kOf) == static_cast<size_t>(HumanBodyBones::LastBone));
  const auto i = static_cast<size_t>(part);
  return i < std::size(kOf) ? kOf[i] : -1;
}

}  // namespace bh
