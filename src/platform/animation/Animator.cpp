/*
 * Plays animator controllers: each Step moves every layer's current state forward in time, fires
 * the animation events passed on the way, takes at most one transition per layer, then mixes the
 * layers into one pose and writes it to the bone Transforms. Runtime data lives in rt_, where
 * parameter values, layer runs and clips are indexed in parallel with the bound controller, so
 * public calls bind through EnsureBound or ValidLayer before indexing. Play and CrossFade only
 * record a request, which the next Step applies. Events run game code in mid-step, so the step
 * methods return false once the Animator must not be stepped further, and the callers unwind at
 * once.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace bh {

namespace {

using Type = AnimatorControllerParameterType;

// Bits rather than plain values, so ParameterFor can test a parameter's type against the wanted
// kinds with one AND.
enum Kinds : int {
  kFloat = 1 << 0,
  kInt = 1 << 1,
  kBoolOrTrigger = 1 << 2,  // the two share their value, as the game expects
};

int KindBit(Type t) {
  switch (t) {
    case Type::Float:
      return kFloat;
    case Type::Int:
      return kInt;
    case Type::Bool:
    case Type::Trigger:
      return kBoolOrTrigger;
  }
  // Reached only by a value outside the enumerators. Zero overlaps no wanted mask, so ParameterFor
  // refuses such a parameter.
  return 0;
}

const char* KindsName(int kinds) {
  if (kinds == kFloat) return "a Float";
  if (kinds == kInt) return "an Int";
  return "a Bool or Trigger";
}

std::string WithArticle(Type t) { return std::string(t == Type::Int ? "an " : "a ") + AnimatorParameterTypeName(t); }

// Loops of a clip walked per frame at most, so a tiny clip and a long frame cannot stall the game.
constexpr double kMaxLoopsPerStep = 1000.0;

// Entry i is the name field for HumanBodyBones value i, because GetBoneTransform indexes the table
// with the enum. Reordering one without the other returns the wrong bone, and the assert below
// catches only a difference in count.
constexpr std::string Animator::*kBoneNames[] = {
    &Animator::hipsBone,          &Animator::spineBone,         &Animator::chestBone,
    &Animator::upperChestBone,    &Animator::neckBone,          &Animator::headBone,
    &Animator::leftShoulderBone,  &Animator::leftUpperArmBone,  &Animator::leftLowerArmBone,
    &Animator::leftHandBone,      &Animator::rightShoulderBone, &Animator::rightUpperArmBone,
    &Animator::rightLowerArmBone, &Animator::rightHandBone,     &Animator::leftUpperLegBone,
    &Animator::leftLowerLegBone,  &Animator::leftFootBone,      &Animator::rightUpperLegBone,
    &Animator::rightLowerLegBone, &Animator::rightFootBone,
};
static_assert(std::size(kBoneNames) == static_cast<size_t>(HumanBodyBones::LastBone));

}  // namespace

// Accepts either the short name or the full path. A name that hashes to 0 never matches, so it
// cannot pair up with a hash field that holds 0.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
  const int h = AnimatorStringToHash(stateName);
  return h != 0 && (h == shortNameHash || h == fullPathHash);
}

// State carried through one Step. Events can destroy or rebind the Animator, so the handle and the
// generation let FireEvent find out afterwards whether the step may go on.
struct Animator::StepContext {
  Handle<Animator> self;
  const AnimatorController* controller = nullptr;
  // Taken before the first event is delivered, so a receiver that rebinds the Animator cannot
  // free the controller mid-step; a step without events pays nothing for it.
  AnimatorControllerPtr hold;
  // Value of rt_->generation when the step began. Bind and Rebind both raise the counter, so a
  // difference means the layer and parameter arrays may have been replaced.
  uint32_t generation = 0;
};

void Animator::DescribeFields(FieldBuilder<Animator>& f) {
  f("controller", &Animator::controller);
  f("speed", &Animator::speed);
  f("applyRootMotion", &Animator::applyRootMotion);
  f("updateMode", &Animator::updateMode);
  f("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable);
  f("hipsBone", &Animator::hipsBone);
  f("spineBone", &Animator::spineBone);
  f("chestBone", &Animator::chestBone);
  f("upperChestBone", &Animator::upperChestBone);
  f("neckBone", &Animator::neckBone);
  f("headBone", &Animator::headBone);
  f("leftShoulderBone", &Animator::leftShoulderBone);
  f("leftUpperArmBone", &Animator::leftUpperArmBone);
  f("leftLowerArmBone", &Animator::leftLowerArmBone);
  f("leftHandBone", &Animator::leftHandBone);
  f("rightShoulderBone", &Animator::rightShoulderBone);
  f("rightUpperArmBone", &Animator::rightUpperArmBone);
  f("rightLowerArmBone", &Animator::rightLowerArmBone);
  f("rightHandBone", &Animator::rightHandBone);
  f("leftUpperLegBone", &Animator::leftUpperLegBone);
  f("leftLowerLegBone", &Animator::leftLowerLegBone);
  f("leftFootBone", &Animator::leftFootBone);
  f("rightUpperLegBone", &Animator::rightUpperLegBone);
  f("rightLowerLegBone", &Animator::rightLowerLegBone);
  f("rightFootBone", &Animator::rightFootBone);
}

// ---------------------------------------------------------------- lifecycle and binding

void Animator::OnEnable() {
  // OnDisable only sets the flag; the reset itself happens here, before the Animator is registered
  // for stepping again. Until then the old states and parameters stay in place.
  if (rt_->resetOnEnable) {
    rt_->resetOnEnable = false;
    Rebind();
  }
  Animations(GetGame()).Register(*this);
}

void Animator::OnDisable() {
  if (AnimationSystem* sys = GetGame().FindSystem<AnimationSystem>()) sys->Unregister(*this);
  if (!keepAnimatorStateOnDisable) rt_->resetOnEnable = true;
}

// An override outranks the controller name in EnsureBound, and passing null goes back to that
// name. The new controller is bound by the next call that needs one, not here.
void Animator::SetController(AnimatorControllerPtr controllerOverride) {
  override_ = std::move(controllerOverride);
  Rebind();
}

const AnimatorController* Animator::GetController() { return EnsureBound() ? rt_->bound.get() : nullptr; }

// Only drops the binding; the next EnsureBound builds it again from the controller's defaults.
// Raising the generation also stops a Step that is running when an event receiver gets here.
// Clearing skeletonBound makes the bones be looked up again, though BindSkeleton keeps the rest
// pose of those that did not change.
void Animator::Rebind() {
  Runtime& rt = rt_.value;
  rt.bound.reset();
  rt.boundName.clear();
  rt.params.clear();
  rt.layers.clear();
  rt.warnedNoController = false;
  rt.skeletonBound = false;
  ++rt.generation;
}

bool Animator::EnsureBound() {
  Runtime& rt = rt_.value;
  if (override_) {
    if (rt.bound == override_) return true;
    Bind(override_);
    return true;
  }
  // Comparing names lets a change of the controller field take effect at the next call, while the
  // usual case needs no library lookup.
  if (rt.bound && rt.boundName == controller) return true;
  AnimatorControllerPtr found;
  if (!controller.empty()) found = AnimatorControllers(GetGame()).Find(controller);
  if (!found) {
    if (!rt.warnedNoController) {
      rt.warnedNoController = true;
      GetGame().GetLog().Warning(
          controller.empty()
              ? fmt::format("Animator on '{}' has no controller.", GetName())
              : fmt::format("Animator on '{}': no animator controller named '{}' is loaded.", GetName(), controller),
          GetName());
    }
    // The name no longer leads to a controller, so the one bound earlier is dropped rather than
    // played on under the wrong name.
    if (rt.bound) Rebind();
    return false;
  }
  Bind(std::move(found));
  // Must follow Bind, which clears boundName. Set before it, the comparison above would fail on
  // every call and each one would rebind, resetting parameters and states.
  rt.boundName = controller;
  return true;
}

// Sizes the runtime arrays to the controller, so index i means the same parameter or layer in
// both. Running states and parameter values are lost, which is why the generation goes up here
// too.
void Animator::Bind(AnimatorControllerPtr c) {
  Runtime& rt = rt_.value;
  rt.bound = std::move(c);
  rt.boundName.clear();
  ++rt.generation;
  const AnimatorController& ctl = *rt.bound;
  rt.params.assign(ctl.parameters.size(), ParamValue{});
  for (size_t i = 0; i < ctl.parameters.size(); ++i) {
    const auto& p = ctl.parameters[i];
    rt.params[i].f = p.defaultFloat;
    rt.params[i].i = p.defaultInt;
    // Only a Bool takes its authored default; a Trigger starts unset whatever its default says.
    rt.params[i].b = p.type == Type::Bool && p.defaultBool;
  }
  BindClips();
  rt.layers.assign(ctl.layers.size(), LayerRun{});
  for (size_t i = 0; i < ctl.layers.size(); ++i) {
    LayerRun& L = rt.layers[i];
    // The base layer has full weight. SetLayerWeight refuses to change it, and FireRange and
    // ApplyPose use 1 for it without reading this field.
    L.weight = i == 0 ? 1.0f : ctl.layers[i].defaultWeight;
    L.cur.state = ctl.layers[i].defaultStateIndex;
    // The two flags cover a state's very start: entryPending makes Flush fire events lying exactly
    // at the start time, and fresh makes the first Advance let an exit time at that point count.
    L.cur.entryPending = true;
    L.cur.fresh = true;
  }
}

// Looks up the clips of each state. It also runs from Step when the clip library's generation
// changes, so it must leave play times, transitions and parameters alone. Entries stay in step
// with blend.motions, so a clip that is not found keeps its place as null and users of the list
// check for that.
void Animator::BindClips() {
  Runtime& rt = rt_.value;
  const AnimationClipLibrary& library = AnimationClips(GetGame());
  rt.clipGeneration = library.Generation();
  const AnimatorController& ctl = *rt.bound;
  rt.clips.assign(ctl.layers.size(), {});
  // Learn copied lengths and event presence from the old clips into the runs, so both runs of each
  // layer have to learn them again.
  for (LayerRun& L : rt.layers) L.cur.known = L.next.known = false;
  for (size_t li = 0; li < ctl.layers.size(); ++li) {
    rt.clips[li].assign(ctl.layers[li].states.size(), StateClips{});
    for (size_t si = 0; si < ctl.layers[li].states.size(); ++si) {
      const AnimatorState& s = ctl.layers[li].states[si];
      StateClips& sc = rt.clips[li][si];
      if (!s.blend.Empty())
        for (const BlendMotion& m : s.blend.motions) sc.clips.push_back(library.Find(m.clip));
      else if (!s.clip.empty())
        sc.clips.push_back(library.Find(s.clip));
      const AnimationClip* first = sc.clips.empty() ? nullptr : sc.clips.front().get();
      for (const AnimationClipPtr& c : sc.clips) sc.clipEvents = sc.clipEvents || (c && !c->events.empty());
      // An authored value wins, then the first clip's, then the state's own. A state with length 1
      // that is not marked as authored and whose first clip lasts 2.5 seconds gets 2.5.
      sc.loop = s.loopAuthored || !first ? s.loop : first->loop;
      sc.length = s.lengthAuthored || !first ? s.length : first->length;
    }
  }
}

// Finds the two neighbouring motions around the parameter and the share of the second. With
// thresholds 0, 2 and 6 and a value of 3 it returns motions 1 and 2 with t = (3 - 2) / (6 - 2) =
// 0.25. The tree must have at least one motion, so callers test blend.Empty() first.
Animator::BlendPick Animator::PickMotions(const BlendTree1D& tree) const {
  const auto& m = tree.motions;
  const int n = static_cast<int>(m.size());
  const float v = rt_->params[tree.parameterIndex].f;
  // Written as a negated comparison so that NaN also picks the first motion.
  if (n == 1 || !(v > m[0].threshold)) return {0, 0, 0.0f};
  if (v >= m[n - 1].threshold) return {n - 1, n - 1, 0.0f};
  // The value is below the last threshold here, so the search stops inside the array. It ends with
  // m[i] at or below the value and m[i + 1] above it, so the division cannot be by zero.
  int i = 0;
  while (v >= m[i + 1].threshold) ++i;
  return {i, i + 1, (v - m[i].threshold) / (m[i + 1].threshold - m[i].threshold)};
}

// Seconds for one pass of a state. A blend without an authored length mixes the lengths of its two
// motions, so it changes with the parameter: clips of 1 and 2 seconds at t = 0.25 give 1.25. A
// missing clip counts with the state's own length.
double Animator::LengthOf(int layer, int state) const {
  const AnimatorState& s = rt_->bound->layers[layer].states[state];
  const StateClips& sc = StateClipsOf(layer, state);
  if (s.lengthAuthored || s.blend.Empty()) return sc.length;
  const BlendPick pick = PickMotions(s.blend);
  auto lengthOf = [&](int i) { return sc.clips[i] ? static_cast<double>(sc.clips[i]->length) : s.length; };
  return lengthOf(pick.a) * (1.0 - pick.t) + lengthOf(pick.b) * pick.t;
}

// Logs a message the first time its key is seen. Callers start the key with a word for the kind of
// problem, so a state and an event of the same name do not silence each other.
void Animator::WarnOnce(const std::string& key, std::string message) {
  if (rt_->warnedNames.insert(key).second) GetGame().GetLog().Warning(std::move(message), GetName());
}

// ---------------------------------------------------------------- parameters

int Animator::ParameterFor(int id, std::string_view nameForMessage, int wantedKinds) {
  // The index returned fits both the controller's parameters and rt_->params. On -1 setters do
  // nothing and getters return false or zero.
  if (!EnsureBound()) return -1;
  Runtime& rt = rt_.value;
  const AnimatorController& ctl = *rt.bound;
  const int index = ctl.FindParameter(id);
  if (index < 0) {
    // The same set serves this warning and the one for a wrong type, keyed by hash, so a call
    // repeated every frame logs once.
    if (rt.warnedParameters.insert(id).second) {
      std::string shown = nameForMessage.empty() ? fmt::format("Hash {}", id) : std::string(nameForMessage);
      GetGame().GetLog().Warning(fmt::format("Parameter '{}' does not exist.", shown), GetName());
    }
    return -1;
  }
  const auto& p = ctl.parameters[index];
  if (!(KindBit(p.type) & wantedKinds)) {
    if (rt.warnedParameters.insert(id).second)
      GetGame().GetLog().Warning(
          fmt::format("Parameter '{}' is {}, not {}.", p.name, WithArticle(p.type), KindsName(wantedKinds)), GetName());
    return -1;
  }
  return index;
}

void Animator::SetBool(std::string_view name, bool value) {
  if (int i = ParameterFor(StringToHash(name), name, kBoolOrTrigger); i >= 0) rt_->params[i].b = value;
}
void Animator::SetBool(int id, bool value) {
  if (int i = ParameterFor(id, {}, kBoolOrTrigger); i >= 0) rt_->params[i].b = value;
}
bool Animator::GetBool(std::string_view name) {
  int i = ParameterFor(StringToHash(name), name, kBoolOrTrigger);
  return i >= 0 && rt_->params[i].b;
}
bool Animator::GetBool(int id) {
  int i = ParameterFor(id, {}, kBoolOrTrigger);
  return i >= 0 && rt_->params[i].b;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParameterFor(StringToHash(name), name, kInt); i >= 0) rt_->params[i].i = value;
}
void Animator::SetInteger(int id, int value) {
  if (int i = ParameterFor(id, {}, kInt); i >= 0) rt_->params[i].i = value;
}
int Animator::GetInteger(std::string_view name) {
  int i = ParameterFor(StringToHash(name), name, kInt);
  return i >= 0 ? rt_->params[i].i : 0;
}
int Animator::GetInteger(int id) {
  int i = ParameterFor(id, {}, kInt);
  return i >= 0 ? rt_->params[i].i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = ParameterFor(StringToHash(name), name, kFloat); i >= 0) rt_->params[i].f = value;
}
void Animator::SetFloat(int id, float value) {
  if (int i = ParameterFor(id, {}, kFloat); i >= 0) rt_->params[i].f = value;
}
float Animator::GetFloat(std::string_view name) {
  int i = ParameterFor(StringToHash(name), name, kFloat);
  return i >= 0 ? rt_->params[i].f : 0.0f;
}
float Animator::GetFloat(int id) {
  int i = ParameterFor(id, {}, kFloat);
  return i >= 0 ? rt_->params[i].f : 0.0f;
}
// Triggers go through the bool value. One that is set stays set until ResetTrigger or SetBool
// clears it, or until Take uses it up in a transition that consumes triggers.
void Animator::SetTrigger(std::string_view name) { SetBool(name, true); }
void Animator::SetTrigger(int id) { SetBool(id, true); }
void Animator::ResetTrigger(std::string_view name) { SetBool(name, false); }
void Animator::ResetTrigger(int id) { SetBool(id, false); }

// Asks without the missing-parameter warning that the getters log. The entry found must also carry
// exactly this name.
bool Animator::HasParameter(std::string_view name) {
  if (!EnsureBound()) return false;
  const AnimatorController& ctl = *rt_->bound;
  int i = ctl.FindParameter(name);
  return i >= 0 && ctl.parameters[i].name == name;
}

// The reference points into the bound controller, so do not keep it across a rebind, which may
// release that controller. The static empty list gives callers without a controller something
// valid to refer to.
const std::vector<AnimatorControllerParameter>& Animator::GetParameters() {
  static const std::vector<AnimatorControllerParameter> kNone;
  return EnsureBound() ? rt_->bound->parameters : kNone;
}

void Animator::ResetAllParameters() {
  if (!EnsureBound()) return;
  // Gives blank values, not the authored defaults that Bind copies from the controller.
  for (ParamValue& v : rt_->params) v = ParamValue{};
}

// ---------------------------------------------------------------- states and layers

bool Animator::ValidLayer(int layer) {
  // Binding comes first, since rt_->layers has its size only once a controller is bound.
  if (!EnsureBound()) return false;
  if (layer >= 0 && layer < static_cast<int>(rt_->layers.size())) return true;
  WarnOnce(fmt::format("layer#{}", layer), fmt::format("Invalid Layer Index '{}'", layer));
  return false;
}

// Resolves the name now but only stores the request; StepLayer applies it. A second request for
// the same layer before that step replaces the first. Layer -1 means the first layer, in order,
// that has the state, while any other invalid index is refused with a warning.
void Animator::RequestState(std::string_view stateName, int layer, float normalizedTime, float fade, bool fadeFixed) {
  if (!EnsureBound()) return;
  const AnimatorController& ctl = *rt_->bound;
  int state = -1;
  if (layer == -1) {
    for (size_t i = 0; i < ctl.layers.size() && state < 0; ++i)
      if ((state = ctl.layers[i].FindState(stateName)) >= 0) layer = static_cast<int>(i);
  } else if (ValidLayer(layer)) {
    state = ctl.layers[layer].FindState(stateName);
  } else {
    return;
  }
  if (state < 0) {
    WarnOnce("state:" + std::string(stateName),
             fmt::format("Animator.GotoState: State '{}' could not be found", stateName));
    return;
  }
  PendingPlay& p = rt_->layers[layer].pending;
  p.active = true;
  p.state = state;
  p.normalizedTime = normalizedTime;
  // A fade of 0 is what ApplyPending reads as a jump, and negative values are treated the same
  // way.
  p.fade = std::max(0.0f, fade);
  p.fadeFixed = fadeFixed;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  RequestState(stateName, layer, normalizedTime, 0.0f, true);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float normalizedTimeOffset) {
  // A zero-length blend is still a blend request, not a jump that may keep the time.
  RequestState(stateName, layer, normalizedTimeOffset, seconds > 0.0f ? seconds : 1e-6f, true);
}

// The last argument marks the fade as a share of the source state's length, which ApplyPending
// turns into seconds once it knows which state that is.
void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedTimeOffset) {
  RequestState(stateName, layer, normalizedTimeOffset, normalizedDuration > 0.0f ? normalizedDuration : 1e-6f, false);
}

// Time never runs backwards: a speed of 1.5 with a multiplier of -1 gives 0, not -1.5, and NaN
// gives 0 too. Advance and the event ranges count on this.
double Animator::RateOf(const AnimatorState& s) const {
  double rate = s.speed;
  if (s.speedParameterIndex >= 0) rate *= rt_->params[s.speedParameterIndex].f;
  return rate > 0.0 ? rate : 0.0;
}

AnimatorStateInfo Animator::InfoOf(int layer, const StateRun& run) const {
  AnimatorStateInfo info;
  const AnimatorState& s = rt_->bound->layers[layer].states[run.state];
  info.name = s.name;
  info.tag = s.tag;
  info.shortNameHash = s.nameHash;
  info.fullPathHash = s.fullPathHash;
  info.tagHash = s.tagHash;
  // Not wrapped: 2.3 means two whole passes and 30 percent of the third.
  info.normalizedTime = static_cast<float>(run.time);
  info.length = static_cast<float>(LengthOf(layer, run.state));
  info.speed = s.speed;
  info.speedMultiplier = s.speedParameterIndex >= 0 ? rt_->params[s.speedParameterIndex].f : 1.0f;
  info.loop = LoopOf(layer, run.state);
  return info;
}

// Position within one pass, from 0 to 1. At time 2.25 a looping state is at 0.25 while one that
// does not loop rests at its end, 1.0.
double Animator::PassOf(const StateRun& run, int layer) const {
  const double t = run.time;
  return LoopOf(layer, run.state) ? t - std::floor(t) : std::min(t, 1.0);
}

// Splits the weight between the motions that play. A weight of 0.8 at t = 0.25 gives 0.6 and 0.2.
// Both use the same pass, so clips of different lengths stay in phase: at pass 0.5, clips of 1 and
// 2 seconds are at 0.5 and 1.0 seconds.
std::vector<AnimatorClipInfo> Animator::ClipsOf(const StateRun& run, int layer, float weight) const {
  const AnimatorState& s = rt_->bound->layers[layer].states[run.state];
  const double pass = PassOf(run, layer);
  if (s.blend.Empty()) {
    const StateClips& sc = StateClipsOf(layer, run.state);
    const AnimationClip* clip = sc.clips.empty() ? nullptr : sc.clips.front().get();
    const double len = clip ? clip->length : sc.length;
    return {{s.clip.empty() ? s.name : s.clip, weight, static_cast<float>(pass * len)}};
  }
  const BlendPick pick = PickMotions(s.blend);
  const StateClips& sc = StateClipsOf(layer, run.state);
  std::vector<AnimatorClipInfo> out;
  auto add = [&](int i, float share) {
    const double len = sc.clips[i] ? sc.clips[i]->length : LengthOf(layer, run.state);
    out.push_back({s.blend.motions[i].clip, weight * share, static_cast<float>(pass * len)});
  };
  add(pick.a, pick.a == pick.b ? 1.0f : 1.0f - pick.t);
  if (pick.b != pick.a) add(pick.b, pick.t);
  return out;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) {
  if (!ValidLayer(layer)) return {};
  return InfoOf(layer, rt_->layers[layer].cur);
}

AnimatorStateHashes Animator::GetCurrentStateHashes(int layer) {
  if (!ValidLayer(layer)) return {};
  const AnimatorState& s = rt_->bound->layers[layer].states[rt_->layers[layer].cur.state];
  return {s.nameHash, s.fullPathHash, s.tagHash};
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) {
  if (!ValidLayer(layer) || !rt_->layers[layer].inTransition) return {};
  return InfoOf(layer, rt_->layers[layer].next);
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) {
  if (!ValidLayer(layer)) return {};
  const LayerRun& L = rt_->layers[layer];
  if (!L.inTransition) return {};
  AnimatorTransitionInfo info;
  info.duration = static_cast<float>(L.transitionDuration);
  info.normalizedTime = static_cast<float>(std::min(1.0, L.transitionElapsed / L.transitionDuration));
  info.anyState = L.transitionFromAny;
  return info;
}

bool Animator::IsInTransition(int layer) { return ValidLayer(layer) && rt_->layers[layer].inTransition; }

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) {
  if (!ValidLayer(layer)) return {};
  const LayerRun& L = rt_->layers[layer];
  // Current and next weights add up to 1 during a blend: a quarter of the way through, this
  // reports 0.75 and GetNextAnimatorClipInfo 0.25. After an interrupted blend it still names the
  // clips of L.cur, although the pose fades out of the snapshot.
  const float blend = L.inTransition ? GetAnimatorTransitionInfo(layer).normalizedTime : 0.0f;
  return ClipsOf(L.cur, layer, 1.0f - blend);
}

std::vector<AnimatorClipInfo> Animator::GetNextAnimatorClipInfo(int layer) {
  if (!ValidLayer(layer) || !rt_->layers[layer].inTransition) return {};
  return ClipsOf(rt_->layers[layer].next, layer, GetAnimatorTransitionInfo(layer).normalizedTime);
}

int Animator::GetLayerCount() { return EnsureBound() ? static_cast<int>(rt_->layers.size()) : 0; }

int Animator::GetLayerIndex(std::string_view layerName) {
  return EnsureBound() ? rt_->bound->FindLayer(layerName) : -1;
}

std::string Animator::GetLayerName(int layer) {
  return ValidLayer(layer) ? rt_->bound->layers[layer].name : std::string();
}

float Animator::GetLayerWeight(int layer) { return ValidLayer(layer) ? rt_->layers[layer].weight : 0.0f; }

void Animator::SetLayerWeight(int layer, float weight) {
  if (!ValidLayer(layer) || layer == 0) return;
  // std::clamp would pass NaN through, so any non-finite weight becomes 0, which silences the
  // layer.
  rt_->layers[layer].weight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
  const auto index = static_cast<size_t>(bone);
  // A negative enum value turns into a huge index through the cast, so this one test covers both
  // ends.
  if (index >= std::size(kBoneNames)) return nullptr;
  const std::string& want = this->*kBoneNames[index];
  if (want.empty()) return nullptr;
  Handle<Transform>& cached = rt_->bones[index];
  // The cached bone is used only while it still exists, has the wanted name and sits below this
  // object. Renaming or moving it, or changing the name field, leads to a fresh search.
  if (Transform* t = cached.Get(); t && t->GetName() == want && t->IsChildOf(*GetTransform())) return t;
  Transform* root = GetTransform();
  Transform* found = root->GetName() == want ? root : root->FindDescendant(want);
  cached.Reset(found);
  return found;
}

// ---------------------------------------------------------------- evaluation

void Animator::Step(float deltaTime) {
  if (deltaTime > 0.0f) Step(deltaTime, AnimationClips(GetGame()).Generation());
}

void Animator::Step(float deltaTime, uint32_t clipGeneration) {
  if (!(deltaTime > 0.0f) || !EnsureBound()) return;
  // Must run before any length or event is read, so the whole step sees one set of clips.
  if (rt_->clipGeneration != clipGeneration) BindClips();
  const double dt = static_cast<double>(deltaTime) * std::max(0.0f, speed);
  // With speed at 0 or below the step ends here, so pending requests, transitions and the pose
  // wait as well. NaN is stopped too.
  if (!(dt > 0.0)) return;
  StepContext ctx{Handle<Animator>(this), rt_->bound.get(), {}, rt_->generation};
  // After a false the Animator may be destroyed, so return without touching a member. The pose is
  // not written in that case.
  for (int i = 0; i < static_cast<int>(ctx.controller->layers.size()); ++i)
    if (!StepLayer(ctx, i, dt)) return;
  ApplyPose();
}

// The order matters: apply a request, fire events at the start of newly entered states, move time,
// finish a blend that has run its length, and only then test transitions against the new times.
// Returning with the first transition taken keeps a chain of always-true conditions from running
// through several states in one step.
bool Animator::StepLayer(StepContext& ctx, int layer, double dt) {
  if (rt_->layers[layer].pending.active && !ApplyPending(ctx, layer)) return false;
  // Advance leaves out the start of its range, so an event exactly at a state's start time would
  // be lost without this.
  if (!Flush(ctx, layer, false)) return false;
  if (rt_->layers[layer].inTransition && !Flush(ctx, layer, true)) return false;

  if (!Advance(ctx, layer, false, dt)) return false;
  if (rt_->layers[layer].inTransition) {
    if (!Advance(ctx, layer, true, dt)) return false;
    LayerRun& L = rt_->layers[layer];
    L.transitionElapsed += dt;
    if (L.transitionElapsed >= L.transitionDuration) {
      // The destination keeps the time it gathered during the blend and carries on as the current
      // state.
      L.cur = L.next;
      L.inTransition = false;
      L.fromSnapshot = false;
    }
  }

  // Any State first (also during a blend), then the current state's own transitions.
  const AnimatorControllerLayer& def = ctx.controller->layers[layer];
  const LayerRun& L = rt_->layers[layer];
  const int playing = L.inTransition ? L.next.state : L.cur.state;
  for (const AnimatorStateTransition& t : def.anyStateTransitions) {
    // Without this test, a condition that stays true would restart the destination on every step.
    if (t.destinationIndex == playing && !t.canTransitionToSelf) continue;
    if (ConditionsHold(t)) return Take(ctx, layer, t, true);
  }
  // A running blend can be interrupted only by Any State transitions or by a new request.
  if (L.inTransition) return true;
  for (const AnimatorStateTransition& t : def.states[L.cur.state].transitions) {
    if (t.hasExitTime && !ExitTimeCrossed(L.cur, t.exitTime)) continue;
    if (ConditionsHold(t)) return Take(ctx, layer, t, false);
  }
  return true;
}

bool Animator::ApplyPending(StepContext& ctx, int layer) {
  LayerRun& L = rt_->layers[layer];
  const PendingPlay p = L.pending;
  // Cleared first, so the request is applied once and a receiver can file a new one for the next
  // step.
  L.pending = PendingPlay{};
  // Minus infinity stands for no time given. A jump to the state already playing outside a blend
  // is then dropped, so calling Play every frame does not restart it. Otherwise it starts at 0, as
  // NaN, plus infinity and negative times do.
  const bool keepTime = std::isinf(p.normalizedTime) && p.normalizedTime < 0;
  const double start = keepTime || !std::isfinite(p.normalizedTime) ? 0.0 : std::max(0.0f, p.normalizedTime);
  StateRun dest;
  dest.state = p.state;
  dest.time = dest.prevTime = start;
  dest.entryPending = dest.fresh = true;
  if (p.fade <= 0.0f) {
    if (keepTime && !L.inTransition && L.cur.state == p.state) return true;
    L.inTransition = false;
    L.fromSnapshot = false;
    L.cur = dest;
    return true;
  }
  if (L.inTransition) {
    // Has to come before cur is overwritten, because it samples cur, next and the blend's
    // progress.
    SnapshotLayer(layer);
    L.cur = L.next;
  } else {
    L.fromSnapshot = false;
  }
  L.next = dest;
  L.inTransition = true;
  L.transitionFromAny = false;
  L.transitionElapsed = 0.0;
  // After an interruption L.cur is already the former destination, so its length is the one used.
  // A fade of 0.25 from a state of 2 seconds takes 0.5 seconds.
  L.transitionDuration = p.fadeFixed ? p.fade : p.fade * LengthOf(layer, L.cur.state);
  return true;
}

// Fires the events that lie exactly at the entry time, once per entry, by passing an inclusive
// range of zero length. The flag is cleared before any receiver runs.
bool Animator::Flush(StepContext& ctx, int layer, bool next) {
  StateRun& run = next ? rt_->layers[layer].next : rt_->layers[layer].cur;
  if (!run.entryPending) return true;
  run.entryPending = false;
  const int state = run.state;
  const double t = run.time;
  return FireRange(ctx, layer, state, t, t, true);
}

bool Animator::Advance(StepContext& ctx, int layer, bool next, double dt) {
  StateRun& run = next ? rt_->layers[layer].next : rt_->layers[layer].cur;
  const AnimatorState& s = ctx.controller->layers[layer].states[run.state];
  if (!run.known) Learn(layer, run);
  run.prevTime = run.time;
  // Turns seconds into passes: 0.1 seconds at rate 2 in a state of 4 seconds adds 0.05. A blend's
  // length follows its parameter, so it is worked out anew here unless it was authored.
  run.time += dt * RateOf(s) / (run.fixedLength ? run.length : LengthOf(layer, run.state));
  run.prevInclusive = run.fresh;
  run.fresh = false;
  const int state = run.state;
  const double from = run.prevTime, to = run.time;
  return to > from && !run.silent ? FireRange(ctx, layer, state, from, to, false) : true;
}

// Caches what Advance needs in each step, until BindClips clears known. A silent state has no
// events of its own or in its clips, so it skips the search for events entirely.
void Animator::Learn(int layer, StateRun& run) const {
  const AnimatorState& s = rt_->bound->layers[layer].states[run.state];
  const StateClips& sc = StateClipsOf(layer, run.state);
  run.known = true;
  run.fixedLength = s.lengthAuthored || s.blend.Empty();
  run.length = sc.length;
  run.silent = s.events.empty() && !sc.clipEvents;
}

// Fires the state's own events against the state's length and each clip's events against that
// clip's length. The same range of 0.4 to 0.6 covers 0.8 to 1.2 seconds in a clip of 2 seconds.
bool Animator::FireRange(StepContext& ctx, int layer, int state, double from, double to, bool inclusive) {
  const float weight = layer == 0 ? 1.0f : rt_->layers[layer].weight;
  if (!(weight > 0.0f)) return true;  // a silent layer fires nothing
  const AnimatorState& s = ctx.controller->layers[layer].states[state];
  const StateClips& sc = StateClipsOf(layer, state);
  const bool loop = sc.loop;
  if (!s.events.empty() &&
      !FireList(ctx, s.events, LengthOf(layer, state), loop, from, to, inclusive, s.clip.empty() ? s.name : s.clip))
    return false;
  if (!sc.clipEvents) return true;
  // The clips' own events, at their times within each clip; a blend fires those of the motions
  // that show.
  BlendPick pick;
  if (!s.blend.Empty()) pick = PickMotions(s.blend);
  for (int i = 0; i < static_cast<int>(sc.clips.size()); ++i) {
    const AnimationClip* clip = sc.clips[i].get();
    if (!clip || clip->events.empty()) continue;
    const bool shows =
        s.blend.Empty() || (i == pick.a && (pick.a == pick.b || pick.t < 1.0f)) || (i == pick.b && pick.t > 0.0f);
    if (!shows) continue;
    // The events of one state's pass may be removed by a receiver rebinding; hold the clip.
    const AnimationClipPtr hold = sc.clips[i];
    if (!FireList(ctx, clip->events, clip->length, loop, from, to, inclusive, clip->name)) return false;
  }
  return true;
}

// The range leaves out its start and includes its end unless inclusive is set. One step's end is
// the next step's start, so an event on the border fires once.
bool Animator::FireList(StepContext& ctx, const std::vector<AnimationEvent>& events, double len, bool loop, double from,
                        double to, bool inclusive, const std::string& clipName) {
  if (events.empty()) return true;
  double a = from * len, b = to * len;  // seconds along the unrolled clip
  if (!loop) {
    // Time runs on past the end of a clip that does not loop, so both ends are capped. With 2
    // seconds, 0.9 to 1.2 becomes 1.8 to 2.0 and fires an event at the very end; in the next step
    // both ends are 2.0 and nothing fires.
    a = std::min(a, len);
    b = std::min(b, len);
    if (b < a || (b == a && !inclusive)) return true;
    for (const AnimationEvent& e : events) {
      const double o = e.time;
      if ((o > a || (inclusive && o >= a)) && o <= b && !FireEvent(ctx, e, clipName)) return false;
    }
    return true;
  }
  // Walks the passes that the range touches. With 2 seconds, 0.9 to 1.1 is 1.8 to 2.2, so pass 0
  // fires an event at 1.9 and pass 1 one at 0.1, unrolled to 2.1. When the cap applies, the latest
  // passes are kept and earlier ones fire nothing.
  const double k1 = std::floor(b / len);
  const double k0 = std::max(std::floor(a / len), k1 - kMaxLoopsPerStep);
  for (double k = k0; k <= k1; k += 1.0)
    for (const AnimationEvent& e : events) {
      const double o = k * len + e.time;
      if (o > b) break;  // events are sorted by time
      if ((o > a || (inclusive && o >= a)) && !FireEvent(ctx, e, clipName)) return false;
    }
  return true;
}

bool Animator::FireEvent(StepContext& ctx, const AnimationEvent& e, const std::string& clipName) {
  if (!ctx.hold) ctx.hold = rt_->bound;
  GameObject* go = GetGameObject();
  const bool received = go->SendMessage(e.functionName, e.argument);
  // The receiver may have destroyed this object, so no member may be used until the handle has
  // been checked.
  Animator* self = ctx.self.Get();
  if (!self) return false;  // an event destroyed us
  if (!received)
    WarnOnce("event:" + e.functionName,
             fmt::format("'{}' AnimationEvent '{}' on animation '{}' has no receiver! Are you missing a component?",
                         go->GetName(), e.functionName, clipName));
  // Disabling or rebinding in a receiver ends the whole step too. Remaining events of the range
  // are then dropped, since the time has already moved past them.
  return IsActiveAndEnabled() && rt_->generation == ctx.generation;
}

// All conditions must hold, so a transition without any depends on its exit time alone, or is
// taken at once if it has none.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
  const AnimatorController& ctl = *rt_->bound;
  for (const AnimatorCondition& c : t.conditions) {
    const ParamValue& v = rt_->params[c.parameterIndex];
    const bool isInt = ctl.parameters[c.parameterIndex].type == Type::Int;
    bool ok = false;
    switch (c.mode) {
      case AnimatorConditionMode::If:
        ok = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        ok = (isInt ? static_cast<float>(v.i) : v.f) > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = (isInt ? static_cast<float>(v.i) : v.f) < c.threshold;
        break;
      case AnimatorConditionMode::Equals:
        // The threshold is cut to a whole number first, so 2.7 compares as 2.
        ok = v.i == static_cast<int>(c.threshold);
        break;
      case AnimatorConditionMode::NotEqual:
        ok = v.i != static_cast<int>(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// An exit time below 1 comes round in every pass, even in a state that does not loop, as its time
// keeps growing. For 0.75 and a step from 1.7 to 1.8, k = floor(1.05) = 1 and the mark 1.75 was
// crossed. From 1 upwards it is a single point: 2.5 is met once, in the third pass.
bool Animator::ExitTimeCrossed(const StateRun& run, float exitTime) const {
  const double prev = run.prevTime, now = run.time, e = exitTime;
  if (!(now > prev) && !run.prevInclusive) return false;
  double mark = e;
  if (e < 1.0) {
    const double k = std::floor(now - e);  // the latest pass of the mark at or before now
    if (k < 0) return false;
    mark = k + e;
  }
  return (mark > prev || (run.prevInclusive && mark >= prev)) && mark <= now;
}

bool Animator::Take(StepContext& ctx, int layer, const AnimatorStateTransition& t, bool fromAny) {
  const AnimatorController& ctl = *ctx.controller;
  // Triggers are used up before the entry events run, so one that a receiver sets again survives.
  if (t.consumeTriggers)
    for (const AnimatorCondition& c : t.conditions)
      if (ctl.parameters[c.parameterIndex].type == Type::Trigger) rt_->params[c.parameterIndex].b = false;
  LayerRun& L = rt_->layers[layer];
  const bool interrupted = L.inTransition;
  if (interrupted) {  // the blend's destination becomes the source
    SnapshotLayer(layer);
    L.cur = L.next;
    L.inTransition = false;
  }
  const double duration =
      t.hasFixedDuration ? t.duration : static_cast<double>(t.duration) * LengthOf(layer, L.cur.state);
  StateRun dest;
  dest.state = t.destinationIndex;
  dest.time = dest.prevTime = t.offset;
  dest.entryPending = dest.fresh = true;
  if (duration <= 0.0) {
    L.cur = dest;
    L.fromSnapshot = false;
    // The new state's start events fire in this step, but its time first moves in the next one.
    return Flush(ctx, layer, false);
  }
  L.fromSnapshot = interrupted;
  L.next = dest;
  L.inTransition = true;
  L.transitionFromAny = fromAny;
  L.transitionElapsed = 0.0;
  L.transitionDuration = duration;
  return Flush(ctx, layer, true);
}

// ---------------------------------------------------------------- pose

namespace {

constexpr HumanoidBoneMask Bit(int bone) { return HumanoidBoneMask{1} << bone; }

// Calls f(bone) for each bone of the set, lowest first.
template <class F>
void ForEachBone(HumanoidBoneMask set, F&& f) {
  // Clearing the lowest set bit moves to the next bone: 0b0110 visits bone 1, leaves 0b0100 and
  // visits bone 2.
  for (; set; set &= set - 1) f(std::countr_zero(set));
}

// Fades 'b' in over 'a' by t: where both pose a bone they mix, where only one does its value holds
// while its share fades, so a state that leaves a bone alone lets the layer below show. Poses mix
// by normalized lerp: as smooth as a slerp for a blend and several times cheaper.
void CrossFadePose(AnimatorPose& a, const AnimatorPose& b, float t) {
  ForEachBone(a.rotated & ~b.rotated, [&](int i) { a.rotationWeight[i] *= 1.0f - t; });
  ForEachBone(b.rotated, [&](int i) {
    const float wb = b.rotationWeight[i] * t;
    if (!(a.rotated & Bit(i))) {
      a.rotation[i] = b.rotation[i];
      a.rotationWeight[i] = wb;
      return;
    }
    const float wa = a.rotationWeight[i] * (1.0f - t);
    // Dividing by the sum keeps a half-weighted pose from pulling too hard: weights 0.5 and 1 at t
    // = 0.5 give wa = 0.25 and wb = 0.5, so the mix is 2/3 and the new weight 0.75. The test on wb
    // also avoids 0 / 0.
    if (wb > 0.0f) a.rotation[i] = Quaternion::LerpUnclamped(a.rotation[i], b.rotation[i], wb / (wa + wb));
    a.rotationWeight[i] = wa + wb;
  });
  // Merged after the loops, which need to know which bones 'a' posed by itself.
  a.rotated |= b.rotated;
  ForEachBone(a.moved & ~b.moved, [&](int i) { a.positionWeight[i] *= 1.0f - t; });
  ForEachBone(b.moved, [&](int i) {
    const float wb = b.positionWeight[i] * t;
    if (!(a.moved & Bit(i))) {
      a.position[i] = b.position[i];
      a.positionWeight[i] = wb;
      return;
    }
    const float wa = a.positionWeight[i] * (1.0f - t);
    if (wb > 0.0f) a.position[i] = Vector3::LerpUnclamped(a.position[i], b.position[i], wb / (wa + wb));
    a.positionWeight[i] = wa + wb;
  });
  a.moved |= b.moved;
}

// Adds to the masks and writes only bones with keys, so the caller must clear both masks first.
// Array entries outside the masks hold no usable value.
void SampleClip(const AnimationClip& clip, double pass, AnimatorPose& out) {
  const float time = static_cast<float>(pass * clip.length);
  for (const BoneTrack& track : clip.tracks) {
    if (!track.rotation.empty()) {
      out.rotation[track.bone] = clip.SampleRotation(track, time);
      out.rotationWeight[track.bone] = 1.0f;
    }
    if (!track.position.empty()) {
      out.position[track.bone] = clip.SamplePosition(track, time);
      out.positionWeight[track.bone] = 1.0f;
    }
  }
  out.rotated |= clip.rotatedBones;
  out.moved |= clip.movedBones;
}

}  // namespace

Transform* Animator::GetSkeletonBone(int humanoidBone) {
  if (humanoidBone < 0 || humanoidBone >= kHumanoidBoneCount) return nullptr;
  if (!rt_->skeletonBound) BindSkeleton();
  return rt_->skeleton[humanoidBone].Get();
}

void Animator::BindSkeleton() {
  Runtime& rt = rt_.value;
  rt.skeletonBound = true;
  rt.boundBones = 0;
  Transform* root = GetTransform();
  for (int i = 0; i < kHumanoidBoneCount; ++i) {
    const std::string_view name = kHumanoidBones[i].name;
    Transform* found = root->GetName() == name ? root : root->FindDescendant(name);
    if (found) rt.boundBones |= Bit(i);
    // Its Transform may hold an animated pose by now, which must not be taken for the rest pose.
    if (found == rt.skeleton[i].Get()) continue;  // the same bone keeps its rest pose
    rt.skeleton[i].Reset(found);
    // A different bone has not been posed yet. With the old bits left on, ApplyPose would go on
    // writing to it even if no clip keys it.
    rt.animated &= ~Bit(i);
    rt.moved &= ~Bit(i);
    if (!found) continue;
    rt.rest.rotation[i] = rt.pose.rotation[i] = found->GetLocalRotation();
    rt.rest.position[i] = rt.pose.position[i] = found->GetLocalPosition();
  }
}

void Animator::SampleState(int layer, const StateRun& run, AnimatorPose& out) const {
  // Clearing the masks is enough to empty the pose. A state without clips returns it like this,
  // and the layers below show through.
  out.rotated = out.moved = 0;
  const StateClips& sc = StateClipsOf(layer, run.state);
  if (sc.clips.empty()) return;
  const double pass = PassOf(run, layer);
  const AnimatorState& s = rt_->bound->layers[layer].states[run.state];
  if (s.blend.Empty()) {
    if (sc.clips[0]) SampleClip(*sc.clips[0], pass, out);
    return;
  }
  const BlendPick pick = PickMotions(s.blend);
  if (sc.clips[pick.a]) SampleClip(*sc.clips[pick.a], pass, out);
  if (pick.b == pick.a || !(pick.t > 0.0f)) return;
  AnimatorPose second;
  second.rotated = second.moved = 0;
  if (sc.clips[pick.b]) SampleClip(*sc.clips[pick.b], pass, second);
  CrossFadePose(out, second, pick.t);
}

void Animator::SampleLayer(int layer, AnimatorPose& out) const {
  const LayerRun& L = rt_->layers[layer];
  // After an interruption the blend fades from the frozen pose, not from the state in L.cur.
  if (L.fromSnapshot && L.inTransition)
    out = L.snapshot;
  else
    SampleState(layer, L.cur, out);
  if (!L.inTransition) return;
  AnimatorPose next;
  SampleState(layer, L.next, next);
  const double progress = L.transitionDuration > 0.0 ? L.transitionElapsed / L.transitionDuration : 1.0;
  CrossFadePose(out, next, static_cast<float>(std::clamp(progress, 0.0, 1.0)));
}

// Freezes what the layer shows right now, so an interrupted blend carries on from there without a
// jump. An earlier snapshot is mixed in by SampleLayer, so repeated interruptions still need just
// one stored pose.
void Animator::SnapshotLayer(int layer) {
  LayerRun& L = rt_->layers[layer];
  AnimatorPose shown;
  SampleLayer(layer, shown);
  L.snapshot = shown;
  L.fromSnapshot = true;
}

// Stacks the layers from the base upwards, each drawn over what the ones below left, and touches
// the Transforms only at the end.
void Animator::ApplyPose() {
  Runtime& rt = rt_.value;
  if (!rt.skeletonBound) BindSkeleton();
  if (!rt.boundBones) return;
  AnimatorPose& pose = rt.pose;
  const AnimatorController& ctl = *rt.bound;
  AnimatorPose layerPose;
  HumanoidBoneMask rotated = 0, moved = 0;
  for (int li = 0; li < static_cast<int>(ctl.layers.size()); ++li) {
    const float weight = li == 0 ? 1.0f : rt.layers[li].weight;
    if (!(weight > 0.0f)) continue;
    SampleLayer(li, layerPose);
    const HumanoidBoneMask mask = ctl.layers[li].maskBones & rt.boundBones;
    // A bone first posed this frame starts from its rest pose.
    ForEachBone(mask & layerPose.rotated, [&](int i) {
      if (!(rotated & Bit(i))) pose.rotation[i] = rt.rest.rotation[i];
      // A layer at weight 0.5 whose state poses the bone at 0.5 moves it a quarter of the way from
      // the result below.
      const float w = weight * layerPose.rotationWeight[i];
      if (w >= 1.0f)
        pose.rotation[i] = layerPose.rotation[i];
      else if (w > 0.0f)
        pose.rotation[i] = Quaternion::LerpUnclamped(pose.rotation[i], layerPose.rotation[i], w);
    });
    ForEachBone(mask & layerPose.moved, [&](int i) {
      if (!(moved & Bit(i))) pose.position[i] = rt.rest.position[i];
      const float w = weight * layerPose.positionWeight[i];
      if (w >= 1.0f)
        pose.position[i] = layerPose.position[i];
      else if (w > 0.0f)
        pose.position[i] = Vector3::LerpUnclamped(pose.position[i], layerPose.position[i], w);
    });
    rotated |= mask & layerPose.rotated;
    moved |= mask & layerPose.moved;
  }
  // Bones once posed are written every frame, so one a clip no longer keys returns to rest.
  ForEachBone(rt.animated & ~rotated, [&](int i) { pose.rotation[i] = rt.rest.rotation[i]; });
  ForEachBone(rt.moved & ~moved, [&](int i) { pose.position[i] = rt.rest.position[i]; });
  rt.animated |= rotated;
  rt.moved |= moved;
  // Written once per bone, after all layers are mixed. The handle is checked because a bone may
  // have been destroyed since BindSkeleton ran.
  ForEachBone(rt.animated, [&](int i) {
    if (Transform* bone = rt.skeleton[i].Get()) bone->SetLocalRotation(pose.rotation[i]);
  });
  ForEachBone(rt.moved, [&](int i) {
    if (Transform* bone = rt.skeleton[i].Get()) bone->SetLocalPosition(pose.position[i]);
  });
}

}  // namespace bh
