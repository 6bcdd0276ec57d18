#pragma once
// Reads animator controller files (JSON). A file describes one controller:
//
// {
//   "name": "Soldier",                      // optional: the file name without extension otherwise
//   "parameters": [                         // optional
//     {"name": "IsShoot",   "type": "Bool",    "default": false},
//     {"name": "MoveValue", "type": "Float",   "default": 0.0},
//     {"name": "EquipType", "type": "Int",     "default": 0},
//     {"name": "IsDead",    "type": "Trigger"}             // triggers have no default
//   ],
//   "layers": [                             // at least one; the first plays at full weight
//     {
//       "name": "Base Layer",
//       "weight": 1.0,                      // optional, 0..1, default 1
//       "mask": ["mixamorig:Spine1"],       // optional: the bones (with all below them) it poses; default all
//       "defaultState": "Idle",             // optional: the first state otherwise
//       "states": [
//         {
//           "name": "Shoot",                // unique in the layer
//           "tag": "Combat",                // optional
//           "clip": "Rifle_Fire",           // optional: the clip played (content/animations); none: no pose
//           "blend": {"parameter": "MoveValue", "motions": [   // instead of "clip": a 1-D blend by a Float
//             {"clip": "Rifle_Idle", "threshold": 0}, {"clip": "Rifle_Run", "threshold": 1}]},  // thresholds increase
//           "length": 0.6,                  // seconds, > 0; default: the clip's (a blend's: by weight), else 1
//           "loop": true,                   // default: whether the (first) clip loops, else false
//           "speed": 1.0,                   // >= 0, default 1
//           "speedParameter": "FireRate",   // optional Float parameter multiplying the speed
//           "events": [                     // calls by name on the object's components when the clip passes 'time'
//             {"time": 0.1, "function": "ShootBullet"},
//             {"time": 0.5, "function": "PlaySound", "string": "Step"}   // at most one of "int", "float", "string"
//           ],
//           "transitions": [                // tested in order; the first that holds is taken
//             {
//               "to": "Idle",
//               "conditions": [             // all must hold
//                 {"parameter": "IsShoot", "mode": "IfNot"},
//                 {"parameter": "MoveValue", "mode": "Less", "threshold": 0.1}
//               ],
//               "hasExitTime": false,       // default false
//               "exitTime": 0.75,           // normalized time of the source state, default 0.75
//               "duration": 0.25,           // blend time, default 0.25
//               "fixedDuration": true,      // duration in seconds (true, default) or in source-state lengths
//               "offset": 0.0,              // normalized start time of the destination, 0..1
//               "consumeTriggers": true     // default true: triggers tested here are reset when it is taken
//             }
//           ]
//         }
//       ],
//       "anyState": [                       // transitions from any state, tested first; no exit time
//         {"to": "Death", "conditions": [{"parameter": "IsDead", "mode": "If"}], "duration": 0.1,
//          "canTransitionToSelf": false}    // default true
//       ]
//     }
//   ]
// }
//
// Condition modes: "If" / "IfNot" (Bool, Trigger), "Greater" / "Less" (Float, Int; "threshold"),
// "Equals" / "NotEqual" (Int; a whole-number "threshold").
// Unknown keys, wrong value types, unknown parameters or states, duplicate names and values out of
// range are errors; any error refuses the whole file. Each error names the file and the path inside
// it, e.g. "soldier.json: layers[0].states[3].transitions[1].conditions[0].parameter: unknown
// parameter 'IsShooot'".
#include <string>
#include <string_view>
#include <vector>

#include "platform/animation/AnimatorController.h"

namespace bh {

struct AnimatorControllerParseResult {
  /// The resolved controller; null when there was any error.
  AnimatorControllerPtr controller;
  std::vector<AnimatorControllerError> errors;

  bool Ok() const { return controller != nullptr; }
  /// All errors, one a line.
  std::string ErrorText() const;
};

/// Parses a controller from JSON text; 'file' names it in errors and gives the default name.
AnimatorControllerParseResult ParseAnimatorController(std::string_view json, std::string_view file);
/// Reads and parses a controller file.
AnimatorControllerParseResult LoadAnimatorControllerFile(const std::string& path);

}  // namespace bh
