/*
 * Turns an authored animator controller into one that can be played by index: names of parameters,
 * states and bones become hashes, indexes and masks stored in the controller itself. Resolve
 * drives the work and hands one Checker to the helpers, which note each problem and carry on, so a
 * single run reports many mistakes together. The order matters: parameters are indexed before the
 * layers that refer to them, and a layer's states are checked before its transitions. The
 * controller counts as resolved when the error list ends up empty.
 */
#include "platform/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

namespace bh {

// The cast to uint8_t gives bytes above 127 the same hash whether char is signed or not. The
// result may be negative once converted to int, so a test for "no name" must compare with 0 and
// not look at the sign. Upper and lower case hash differently.
int AnimatorStringToHash(std::string_view name) {
  if (name.empty()) return 0;
  // FNV-1a, 32 bits.
  uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  if (h == 0) h = 1;  // 0 is kept for "no name"
  return static_cast<int>(h);
}

const char* AnimatorParameterTypeName(AnimatorControllerParameterType type) {
  switch (type) {
    case AnimatorControllerParameterType::Float:
      return "Float";
    case AnimatorControllerParameterType::Int:
      return "Int";
    case AnimatorControllerParameterType::Bool:
      return "Bool";
    case AnimatorControllerParameterType::Trigger:
      return "Trigger";
  }
  return "?";
}

const char* AnimatorConditionModeName(AnimatorConditionMode mode) {
  switch (mode) {
    case AnimatorConditionMode::If:
      return "If";
    case AnimatorConditionMode::IfNot:
      return "IfNot";
    case AnimatorConditionMode::Greater:
      return "Greater";
    case AnimatorConditionMode::Less:
      return "Less";
    case AnimatorConditionMode::Equals:
      return "Equals";
    case AnimatorConditionMode::NotEqual:
      return "NotEqual";
  }
  return "?";
}

// With file "a.json", path "layers[0].name" and message "a layer needs a name" this gives "a.json:
// layers[0].name: a layer needs a name"; an empty path drops out together with its colon.
std::string AnimatorControllerError::ToString() const {
  std::string s = file.empty() ? std::string("<animator controller>") : file;
  if (!path.empty()) s += ": " + path;
  return s + ": " + message;
}

// Exact match, first one wins. The index is a position in states, so reordering that vector makes
// stored destinationIndex and defaultStateIndex values wrong until Resolve runs again.
int AnimatorControllerLayer::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Matches by hash alone, and different names can share one. Callers that hold the name therefore
// compare it with the found parameter's name as well. The map is filled by Resolve.
int AnimatorController::FindParameter(int nameHash) const {
  auto it = parameterByHash_.find(nameHash);
  return it == parameterByHash_.end() ? -1 : it->second;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
  for (size_t i = 0; i < layers.size(); ++i)
    if (layers[i].name == layerName) return static_cast<int>(i);
  return -1;
}

namespace {

using Type = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

// Collects the errors of one Resolve run. The file name is only viewed here and copied into each
// error, so the errors may outlive the caller's string.
struct Checker {
  std::string_view file;
  std::vector<AnimatorControllerError> errors;
  void Fail(std::string path, std::string message) {
    errors.push_back({std::string(file), std::move(path), std::move(message)});
  }
};

// Equality is limited to Int, because a Float that changes gradually rarely hits an exact value;
// Floats have Greater and Less.
bool ModeFits(Mode mode, Type type) {
  switch (mode) {
    case Mode::If:
    case Mode::IfNot:
      return type == Type::Bool || type == Type::Trigger;
    case Mode::Greater:
    case Mode::Less:
      return type == Type::Float || type == Type::Int;
    case Mode::Equals:
    case Mode::NotEqual:
      return type == Type::Int;
  }
  return false;
}

std::string WithArticle(Type type) {
  return std::string(type == Type::Int ? "an " : "a ") + AnimatorParameterTypeName(type);
}

const char* ModeNeeds(Mode mode) {
  switch (mode) {
    case Mode::If:
    case Mode::IfNot:
      return "a Bool or Trigger";
    case Mode::Greater:
    case Mode::Less:
      return "a Float or Int";
    case Mode::Equals:
    case Mode::NotEqual:
      return "an Int";
  }
  return "?";
}

// Checks one transition and stores the indexes it resolves to: the destination within this same
// layer, and a parameter for each condition. It needs the parameter map and the layer's states in
// place.
void CheckTransition(Checker& c, AnimatorController& ctl, AnimatorControllerLayer& layer, AnimatorStateTransition& t,
                     const std::string& path, bool fromAnyState) {
  t.destinationIndex = layer.FindState(t.destination);
  // Tested before the index, since an empty destination could match a state that has no name and
  // so look resolved.
  if (t.destination.empty())
    c.Fail(path + ".to", "a transition needs a destination state");
  else if (t.destinationIndex < 0)
    c.Fail(path + ".to", fmt::format("unknown state '{}' in layer '{}'", t.destination, layer.name));
  if (fromAnyState && t.hasExitTime)
    c.Fail(path + ".hasExitTime", "Any State transitions cannot wait for an exit time");
  if (!t.hasExitTime && t.conditions.empty()) c.Fail(path, "a transition needs at least one condition or an exit time");
  // The negated comparison also rejects NaN, for which every ordering test is false; isfinite then
  // rejects infinity. The offset below needs no isfinite because its upper bound already excludes
  // infinity.
  if (!(t.exitTime >= 0.0f) || !std::isfinite(t.exitTime)) c.Fail(path + ".exitTime", "must be a number >= 0");
  if (!(t.duration >= 0.0f) || !std::isfinite(t.duration)) c.Fail(path + ".duration", "must be a number >= 0");
  if (!(t.offset >= 0.0f && t.offset <= 1.0f)) c.Fail(path + ".offset", "must be between 0 and 1");
  for (size_t k = 0; k < t.conditions.size(); ++k) {
    AnimatorCondition& cond = t.conditions[k];
    const std::string cpath = fmt::format("{}.conditions[{}]", path, k);
    cond.parameterIndex = ctl.FindParameter(cond.parameter);
    // A hash hit with a different name is a collision, not a match. The index goes back to -1 so
    // the condition does not point at the wrong parameter.
    if (cond.parameterIndex < 0 || ctl.parameters[cond.parameterIndex].name != cond.parameter) {
      cond.parameterIndex = -1;
      c.Fail(cpath + ".parameter", fmt::format("unknown parameter '{}'", cond.parameter));
      continue;
    }
    const Type type = ctl.parameters[cond.parameterIndex].type;
    if (!ModeFits(cond.mode, type)) {
      c.Fail(cpath + ".mode", fmt::format("'{}' needs {} parameter; '{}' is {}", AnimatorConditionModeName(cond.mode),
                                          ModeNeeds(cond.mode), cond.parameter, WithArticle(type)));
      continue;
    }
    if (!std::isfinite(cond.threshold)) c.Fail(cpath + ".threshold", "must be a finite number");
    // 3.0 equals its floor and passes; 2.5 has floor 2 and is refused, as no Int could ever equal
    // it.
    if ((cond.mode == Mode::Equals || cond.mode == Mode::NotEqual) && cond.threshold != std::floor(cond.threshold))
      c.Fail(cpath + ".threshold", fmt::format("an Int comparison needs a whole number, not {}", cond.threshold));
  }
}

// Resolves the state's blend parameter and checks its motions. The index starts at -1 and is set
// only for a Float parameter that exists, so an index left from an earlier run does not survive.
void CheckBlend(Checker& c, const AnimatorController& ctl, AnimatorState& s, const std::string& spath) {
  BlendTree1D& b = s.blend;
  b.parameterIndex = -1;
  // A blend that is empty but names a parameter still goes on to the checks, so a half-written
  // blend is reported instead of being taken for no blend.
  if (b.Empty() && b.parameter.empty()) return;
  const std::string bpath = spath + ".blend";
  if (!s.clip.empty()) c.Fail(bpath, "a state plays either a clip or a blend, not both");
  if (b.motions.empty()) c.Fail(bpath + ".motions", "a blend needs at least one motion");
  const int pi = ctl.FindParameter(b.parameter);
  if (pi < 0 || ctl.parameters[pi].name != b.parameter)
    c.Fail(bpath + ".parameter", fmt::format("unknown parameter '{}'", b.parameter));
  else if (ctl.parameters[pi].type != Type::Float)
    c.Fail(bpath + ".parameter",
           fmt::format("'{}' is {}; a blend needs a Float", b.parameter, WithArticle(ctl.parameters[pi].type)));
  else
    b.parameterIndex = pi;
  // Thresholds must rise strictly: 0, 0.5, 1 passes, while 0, 0.5, 0.5 fails at the third motion,
  // since two equal thresholds leave no span to blend across.
  for (size_t i = 0; i < b.motions.size(); ++i) {
    const std::string mpath = fmt::format("{}.motions[{}]", bpath, i);
    if (b.motions[i].clip.empty()) c.Fail(mpath + ".clip", "a motion needs a clip");
    if (!std::isfinite(b.motions[i].threshold))
      c.Fail(mpath + ".threshold", "must be a finite number");
    else if (i > 0 && !(b.motions[i].threshold > b.motions[i - 1].threshold))
      c.Fail(mpath + ".threshold",
             fmt::format("thresholds must increase: {} after {}", b.motions[i].threshold, b.motions[i - 1].threshold));
  }
}

void CheckMask(Checker& c, AnimatorControllerLayer& layer, const std::string& lpath) {
  // No mask means the whole skeleton. A mask with names starts from no bones and gathers each
  // named bone with its descendants; overlapping branches do no harm, as the bits are combined
  // with OR.
  layer.maskBones = layer.mask.empty() ? kAllHumanoidBones : 0;
  for (size_t i = 0; i < layer.mask.size(); ++i) {
    const int bone = FindHumanoidBone(layer.mask[i]);
    if (bone < 0)
      c.Fail(fmt::format("{}.mask[{}]", lpath, i),
             fmt::format("unknown bone '{}' (not a bone of the humanoid skeleton)", layer.mask[i]));
    layer.maskBones |= HumanoidBoneAndDescendants(bone);
  }
}

}  // namespace

// Can be run again after the controller is edited: derived fields are computed anew. The
// controller stays unresolved until the end, and the returned list is empty on success.
std::vector<AnimatorControllerError> AnimatorController::Resolve(std::string_view file) {
  Checker c{file, {}};
  resolved_ = false;
  // emplace does not replace existing entries, so without this a second run would keep old indexes
  // and report unchanged parameters as duplicates.
  parameterByHash_.clear();

  if (name.empty()) c.Fail("name", "a controller needs a name");

  for (size_t i = 0; i < parameters.size(); ++i) {
    AnimatorControllerParameter& p = parameters[i];
    const std::string path = fmt::format("parameters[{}]", i);
    p.nameHash = AnimatorStringToHash(p.name);
    if (p.name.empty()) {
      c.Fail(path + ".name", "a parameter needs a name");
      continue;
    }
    // On a repeated hash the first parameter keeps the entry, and the iterator leads to it.
    // Comparing the names then separates a true duplicate from two different names that happen to
    // hash alike.
    auto [it, inserted] = parameterByHash_.emplace(p.nameHash, static_cast<int>(i));
    if (!inserted) {
      const std::string& other = parameters[it->second].name;
      c.Fail(path + ".name", other == p.name
                                 ? fmt::format("duplicate parameter '{}'", p.name)
                                 : fmt::format("parameter '{}' clashes with '{}'; rename one", p.name, other));
    }
    if (!std::isfinite(p.defaultFloat)) c.Fail(path + ".default", "must be a finite number");
  }

  if (layers.empty()) c.Fail("layers", "a controller needs at least one layer");
  std::unordered_set<std::string> layerNames;
  for (size_t li = 0; li < layers.size(); ++li) {
    AnimatorControllerLayer& layer = layers[li];
    const std::string lpath = fmt::format("layers[{}]", li);
    layer.nameHash = AnimatorStringToHash(layer.name);
    if (layer.name.empty())
      c.Fail(lpath + ".name", "a layer needs a name");
    else if (!layerNames.insert(layer.name).second)
      c.Fail(lpath + ".name", fmt::format("duplicate layer '{}'", layer.name));
    if (!(layer.defaultWeight >= 0.0f && layer.defaultWeight <= 1.0f))
      c.Fail(lpath + ".weight", "must be between 0 and 1");
    if (layer.states.empty()) c.Fail(lpath + ".states", "a layer needs at least one state");
    CheckMask(c, layer, lpath);

    // Fresh for each layer, so two layers may both have an "Idle" state; the full path hashes, of
    // "Base.Idle" and "Upper.Idle" say, tell them apart.
    std::unordered_set<std::string> stateNames;
    for (size_t si = 0; si < layer.states.size(); ++si) {
      AnimatorState& s = layer.states[si];
      const std::string spath = fmt::format("{}.states[{}]", lpath, si);
      if (s.name.empty())
        c.Fail(spath + ".name", "a state needs a name");
      else if (!stateNames.insert(s.name).second)
        c.Fail(spath + ".name", fmt::format("duplicate state '{}' in layer '{}'", s.name, layer.name));
      s.nameHash = AnimatorStringToHash(s.name);
      s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
      s.tagHash = AnimatorStringToHash(s.tag);
      // Zero is refused because time in a state is counted in passes of its length; a speed of 0
      // is allowed below and simply holds the state still.
      if (!(s.length > 0.0f) || !std::isfinite(s.length)) c.Fail(spath + ".length", "must be a number of seconds > 0");
      if (!(s.speed >= 0.0f) || !std::isfinite(s.speed)) c.Fail(spath + ".speed", "must be a number >= 0");
      s.speedParameterIndex = -1;
      if (!s.speedParameter.empty()) {
        int pi = FindParameter(s.speedParameter);
        if (pi < 0 || parameters[pi].name != s.speedParameter)
          c.Fail(spath + ".speedParameter", fmt::format("unknown parameter '{}'", s.speedParameter));
        else if (parameters[pi].type != Type::Float)
          c.Fail(spath + ".speedParameter", fmt::format("'{}' is {}; a speed multiplier needs a Float",
                                                        s.speedParameter, WithArticle(parameters[pi].type)));
        else
          s.speedParameterIndex = pi;
      }
      CheckBlend(c, *this, s, spath);
      // A length that comes from clips is known once the clips are; the content check sees it.
      const bool lengthKnown = s.lengthAuthored || (s.clip.empty() && s.blend.Empty());
      for (size_t ei = 0; ei < s.events.size(); ++ei) {
        const AnimationEvent& e = s.events[ei];
        const std::string epath = fmt::format("{}.events[{}]", spath, ei);
        // Both ends count as inside: with a length of 1.2 s, events at 0 and 1.2 pass and one at
        // 1.3 fails.
        if (lengthKnown && !(e.time >= 0.0f && e.time <= s.length))
          c.Fail(epath + ".time", fmt::format("{} s is outside the clip (0 to {} s)", e.time, s.length));
        if (e.functionName.empty()) c.Fail(epath + ".function", "an event needs a function name");
      }
      // Sorted after the checks, so the indexes in error paths match the order the events had on
      // entry. The stable sort keeps events with equal times in that order too.
      std::stable_sort(s.events.begin(), s.events.end(),
                       [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // Transitions after every state of the layer is known.
    for (size_t si = 0; si < layer.states.size(); ++si) {
      AnimatorState& s = layer.states[si];
      for (size_t ti = 0; ti < s.transitions.size(); ++ti)
        CheckTransition(c, *this, layer, s.transitions[ti], fmt::format("{}.states[{}].transitions[{}]", lpath, si, ti),
                        false);
    }
    for (size_t ti = 0; ti < layer.anyStateTransitions.size(); ++ti)
      CheckTransition(c, *this, layer, layer.anyStateTransitions[ti], fmt::format("{}.anyState[{}]", lpath, ti), true);

    // Without a named default the layer starts in its first state. An unknown name also leaves 0
    // here, but its error keeps the controller unresolved.
    layer.defaultStateIndex = 0;
    if (!layer.defaultState.empty()) {
      int di = layer.FindState(layer.defaultState);
      if (di < 0)
        c.Fail(lpath + ".defaultState",
               fmt::format("unknown state '{}' in layer '{}'", layer.defaultState, layer.name));
      else
        layer.defaultStateIndex = di;
    }
  }
  // Must come before the return, which empties the list by moving it out. The explicit move is
  // needed because a member of a local object is not moved automatically.
  resolved_ = c.errors.empty();
  return std::move(c.errors);
}

}  // namespace bh
