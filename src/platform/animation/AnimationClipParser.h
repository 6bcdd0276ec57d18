#pragma once
// Reads animation clip files (JSON), one clip a file named after the clip:
//
// {
//   "name": "Rifle_Idle",            // optional: the file name without extension; must match it
//   "length": 2.0,                   // seconds, > 0
//   "loop": true,                    // default false
//   "bones": {                       // bones of the humanoid skeleton (see HumanoidBones.h)
//     "mixamorig:Spine": {"rotation": [{"t": 0.0, "v": [x, y, z]}, ...]},
//     "mixamorig:Hips":  {"rotation": [...], "position": [{"t": 0.0, "v": [x, y, z]}, ...]}
//   },
//   "events": [{"time": 0.1, "function": "ShootBullet"}, {"time": 0.5, "function": "X", "argument": 3}]
// }
//
// Rotations are the bone's local Euler angles in degrees (as Quaternion::Euler takes them),
// absolute rather than relative to the rest pose; positions are local positions. Key times
// strictly increase and lie within 0..length; an event's optional "argument" is a number, a
// string or true/false. Any error refuses the whole file and names the file and the path inside
// it, e.g. "Rifle_Idle.json: bones.mixamorig:Spine.rotation[2].t: key times must increase".
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimationClip.h"

namespace bh {

struct AnimationClipParseResult {
  /// The clip; null when there was any error.
  AnimationClipPtr clip;
  std::vector<AnimatorControllerError> errors;

  bool Ok() const { return clip != nullptr; }
  /// All errors, one a line.
  std::string ErrorText() const;
};

/// Parses a clip from JSON text; 'file' names it in errors and gives the clip's name.
AnimationClipParseResult ParseAnimationClip(std::string_view json, std::string_view file);
/// Reads and parses a clip file.
AnimationClipParseResult LoadAnimationClipFile(const std::string& path);

}  // namespace bh
