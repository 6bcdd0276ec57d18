// Cost of the animation service: state machines with events, parameter writes, IK solves and
// controller parsing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "../tests/support/HumanSkeleton.h"
#include "platform/animation/AimIK.h"
#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/animation/HumanoidBones.h"
#include "platform/animation/LimbIK.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {
namespace {

// The test fixture, found from this file's place in the source tree.
std::string SoldierText() {
  // __FILE__ is the path the compiler was given, so two parent_path() steps lead from
  // bench/AnimationBench.cpp to the root of the source tree, which must still be there at run
  // time. A file that can't be opened gives an empty string, not an error.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() /
                   "tests/fixtures/animation/soldier.json");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Receives the animation event by name: ShootBullet is entered in the method table under its
// string, so a caller holding only that string can reach it although it is private.
class ShotCounter : public Component {
  BH_COMPONENT(ShotCounter, Component)

 public:
  int shots = 0;
  static void RegisterMethods(MethodTableBuilder<ShotCounter>& m) { m.Add("ShootBullet", &ShotCounter::ShootBullet); }

 private:
  void ShootBullet() { ++shots; }
};

// Loads the soldier controller into this game's own library before returning, so a benchmark can
// put "Soldier" in an Animator's controller field straight away.
std::unique_ptr<Game> MakeGame() {
  GameOptions o;
  o.consoleLog = false;
  auto game = std::make_unique<Game>(std::move(o));
  AnimatorControllers(*game).LoadText(SoldierText(), "soldier.json");
  return game;
}

// N soldiers, half of them shooting (events every 0.3 s), all moving between states.
void BM_AnimatorsEvaluate(benchmark::State& state) {
  auto game = MakeGame();
  std::vector<Animator*> animators;
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* go = game->CreateGameObject("Soldier");
    go->AddComponent<ShotCounter>();
    auto* a = go->AddComponent<Animator>();
    a->controller = "Soldier";
    // Even indices shoot: with one soldier that soldier shoots, with 50 it is 25 of them.
    a->SetBool("LookOut", i % 2 == 0);
    a->SetBool("IsShoot", i % 2 == 0);
    animators.push_back(a);
  }
  AnimationSystem& system = Animations(*game);
  int frame = 0;
  for (auto _ : state) {
    // One frame is 1/60 s, so the taunt is triggered every 2 s of animation time, first in the
    // 120th iteration. The pass over the animators is part of the measured time.
    if (++frame % 120 == 0)
      for (Animator* a : animators) a->SetTrigger("DoTaunt");
    // The step is fixed, so the animation advances equally per iteration however fast the machine
    // is.
    system.Animate(1.0f / 60.0f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorsEvaluate)->Arg(1)->Arg(50)->Arg(500);

void BM_SetParameterByName(benchmark::State& state) {
  auto game = MakeGame();
  auto* a = game->CreateGameObject("Soldier")->AddComponent<Animator>();
  a->controller = "Soldier";
  float v = 0;
  for (auto _ : state) {
    // The float gets a growing value, while the bool and the integer repeat theirs. Nothing
    // evaluates the animator in between, so the loop measures the writes alone.
    a->SetFloat("MoveValue", v += 0.01f);
    a->SetBool("IsShoot", true);
    a->SetInteger("ShelterType", 1);
  }
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SetParameterByName);

void BM_GetStateInfoTag(benchmark::State& state) {
  auto game = MakeGame();
  auto* a = game->CreateGameObject("Soldier")->AddComponent<Animator>();
  a->controller = "Soldier";
  // Looked up once, outside the loop, to keep the search for the layer's name out of the
  // measurement.
  const int layer = a->GetLayerIndex("TauntLayer");
  for (auto _ : state) benchmark::DoNotOptimize(a->GetCurrentAnimatorStateInfo(layer).IsTag("Taunt"));
}
BENCHMARK(BM_GetStateInfoTag);

void BM_AimIKSolve(benchmark::State& state) {
  auto game = MakeGame();
  GameObject* body = game->CreateGameObject("Soldier");
  Transform* parent = body->GetTransform();
  auto* ik = body->AddComponent<AimIK>();
  for (int i = 0; i < 3; ++i) {
    // Each new bone becomes the parent of the next, so the chain is stored from root to tip and
    // 'parent' ends as the topmost bone, which then carries the gun.
    parent = game->CreateGameObject("Spine", parent)->GetTransform();
    parent->SetLocalPosition({0, 0.3f, 0});
    ik->solver.bones.push_back({Handle<Transform>(parent), 1.0f});
  }
  Transform* gun = game->CreateGameObject("Gun", parent)->GetTransform();
  gun->SetLocalPosition({0.3f, 0.1f, 0.4f});
  ik->solver.transform = gun;
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    // The goal sweeps between x = -3 and 3, so successive solves get different goals. No clip is
    // played between them.
    ik->solver.IKPosition = {3.0f * std::sin(t), 1.5f, 4.0f};
    ik->Solve();
  }
}
BENCHMARK(BM_AimIKSolve);

void BM_LimbIKSolve(benchmark::State& state) {
  auto game = MakeGame();
  GameObject* body = game->CreateGameObject("Body");
  Transform* shoulder = game->CreateGameObject("Shoulder", body->GetTransform())->GetTransform();
  Transform* elbow = game->CreateGameObject("Elbow", shoulder)->GetTransform();
  elbow->SetLocalPosition({1, 0, 0});
  // The bend keeps the three joints off a straight line, so they define a plane. With both
  // segments 1 long and 60 degrees at the elbow, the hand starts about 1.73 from the shoulder.
  elbow->SetLocalEulerAngles({0, 0, 60});
  Transform* hand = game->CreateGameObject("Hand", elbow)->GetTransform();
  hand->SetLocalPosition({1, 0, 0});
  auto* ik = body->AddComponent<LimbIK>();
  ik->solver.bone1 = shoulder;
  ik->solver.bone2 = elbow;
  ik->solver.bone3 = hand;
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    // With the shoulder at the origin the goal is between about 0.99 and 1.73 away, within the
    // limb's full reach of 2.
    ik->solver.IKPosition = {1.0f + 0.5f * std::sin(t), 0.8f, 0.3f};
    ik->Solve();
  }
}
BENCHMARK(BM_LimbIKSolve);

// A clip of 'length' seconds keying every bone of 'mask' with five rotation keys (and the hips'
// position when they are in it).
std::string ClipText(float length, HumanoidBoneMask mask, float phase) {
  std::string bones;
  for (int b = 0; b < kHumanoidBoneCount; ++b) {
    // Bit b of the mask stands for bone b; a bone left out gets no entry in the clip at all.
    if (!(mask & (HumanoidBoneMask{1} << b))) continue;
    std::string keys;
    for (int k = 0; k <= 4; ++k) {
      const float t = length * k / 4.0f;
      // 1.57 is about a quarter turn, so the five keys span one sine cycle and the last nearly
      // equals the first, as a looping clip needs. With phase 0 and bone 0, 'a' runs through about
      // 0, 20, 0, -20, 0. Adding b gives each bone its own offset.
      const float a = 20.0f * std::sin(phase + b + k * 1.57f);
      keys += fmt::format("{}{{\"t\": {}, \"v\": [{}, {}, {}]}}", k ? ", " : "", t, a, a * 0.5f, -a * 0.3f);
    }
    bones += fmt::format("{}\"{}\": {{\"rotation\": [{}]", bones.empty() ? "" : ", ", kHumanoidBones[b].name, keys);
    if (b == 0)
      bones +=
          fmt::format(", \"position\": [{{\"t\": 0, \"v\": [0, 1, 0]}}, {{\"t\": {}, \"v\": [0, 1.05, 0]}}]", length);
    bones += "}";
  }
  // Doubled braces print as single ones, so the run at the end is the list of bones followed by
  // two closing braces, for "bones" and for the clip.
  return fmt::format("{{\"length\": {}, \"loop\": true, \"bones\": {{{}}}}}", length, bones);
}

// Legs: a blend of idle, walk and run by MoveValue, blending into a crouch; upper body (Spine1
// and up): aiming, blending into shooting. Every soldier is in both blends for the whole run.
const char* kSoldierPoses = R"({"name": "Poses", "parameters": [{"name": "MoveValue", "type": "Float"},
    {"name": "Go", "type": "Bool"}],
  "layers": [
    {"name": "Base", "states": [
      {"name": "Move", "blend": {"parameter": "MoveValue", "motions": [{"clip": "Idle", "threshold": 0},
        {"clip": "Walk", "threshold": 0.5}, {"clip": "Run", "threshold": 1}]},
       "transitions": [{"to": "Crouch", "duration": 1000, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "Crouch", "clip": "Crouch"}]},
    {"name": "Upper", "mask": ["mixamorig:Spine1"], "states": [
      {"name": "Aim", "clip": "Aim",
       "transitions": [{"to": "Shoot", "duration": 1000, "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "Shoot", "clip": "Shoot"}]}]})";

// 50 soldiers of 20 bones with a rifle in the right hand: sampling and blending per frame; with
// the second argument 1 also their aim IK (the spine's three bones laying the rifle on a target
// that moves every frame) and the off hand's two-bone IK on the rifle's grip, as the fighting
// soldiers solve them after the clips.
void BM_SoldierPoses(benchmark::State& state) {
  GameOptions o;
  o.consoleLog = false;
  Game game(std::move(o));
  AnimationClipLibrary& clips = AnimationClips(game);
  // The same bones as the mask of the "Upper" layer, so the aiming and shooting clips key nothing
  // below Spine1.
  const HumanoidBoneMask upper = HumanoidBoneAndDescendants(FindHumanoidBone("mixamorig:Spine1"));
  // The clip text holds no name; the second argument is what tells the clips apart for the
  // controller's "Idle", "Walk" and the rest.
  clips.LoadText(ClipText(2.0f, kAllHumanoidBones, 0.0f), "Idle.json");
  clips.LoadText(ClipText(1.0f, kAllHumanoidBones, 1.0f), "Walk.json");
  clips.LoadText(ClipText(0.7f, kAllHumanoidBones, 2.0f), "Run.json");
  clips.LoadText(ClipText(2.0f, kAllHumanoidBones, 3.0f), "Crouch.json");
  clips.LoadText(ClipText(1.0f, upper, 4.0f), "Aim.json");
  clips.LoadText(ClipText(0.3f, upper, 5.0f), "Shoot.json");
  AnimatorControllers(game).LoadText(kSoldierPoses, "poses.json");
  const bool ik = state.range(1) != 0;
  std::vector<Animator*> animators;
  std::vector<Transform*> targets;
  for (int i = 0; i < state.range(0); ++i) {
    // Rows of ten, 2 apart: soldier 23 stands at x = 6, z = 4.
    const Vector3 at{static_cast<float>(i % 10) * 2.0f, 0, static_cast<float>(i / 10) * 2.0f};
    test::HumanSkeleton s = test::MakeHumanSkeleton(game, "Soldier", at);
    test::HoldRifle(s);
    auto* a = s.root->AddComponent<Animator>();
    a->controller = "Poses";
    // For 50 soldiers this runs from 0.3 to 0.79, so those before number 20 mix idle with walk and
    // those after it walk with run.
    a->SetFloat("MoveValue", 0.3f + 0.01f * static_cast<float>(i));
    a->SetBool("Go", true);
    // "Go" has to be set before this step, which starts both long transitions ahead of the
    // measured loop.
    a->Step(1.0f / 60.0f);
    animators.push_back(a);
    // Without IK 'targets' stays empty, so the loop that moves them does nothing; with IK,
    // targets[i] belongs to soldier i.
    if (!ik) continue;
    Transform* target = game.CreateGameObject("Aim Target")->GetTransform();
    target->SetPosition(at + Vector3{0, 1.4f, 10});
    targets.push_back(target);
    auto* aim = s.root->AddComponent<AimIK>();
    aim->solver.transform = s.rifle;
    aim->solver.target = target;
    aim->solver.maxIterations = 8;
    aim->solver.tolerance = 0.5f;
    // The three weights add up to 1, with the largest share on the highest bone.
    aim->solver.bones = {{Handle<Transform>(s.Bone("Spine")), 0.3f},
                         {Handle<Transform>(s.Bone("Spine1")), 0.3f},
                         {Handle<Transform>(s.Bone("Spine2")), 0.4f}};
    auto* hand = s.root->AddComponent<LimbIK>();
    hand->solver.bone1 = s.Bone("LeftArm");
    hand->solver.bone2 = s.Bone("LeftForeArm");
    hand->solver.bone3 = s.Bone("LeftHand");
    hand->solver.target = s.grip;
    hand->solver.IKRotationWeight = 0.0f;
  }
  AnimationSystem& system = Animations(game);
  float t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 60.0f;
    // Adding i to the angle puts the targets out of step with each other, each swinging 3 to
    // either side.
    for (size_t i = 0; i < targets.size(); ++i)
      targets[i]->SetPosition(
          {static_cast<float>(i % 10) * 2.0f + 3.0f * std::sin(t + static_cast<float>(i)), 1.4f, 10.0f});
    system.Animate(1.0f / 60.0f);
    // Has to follow Animate: the clips key the spine and arm bones as well, and would overwrite a
    // pose solved before them.
    if (ik) system.AfterLateUpdate();
  }
  // Layer 0 is "Base" and layer 1 "Upper". The first soldier speaks for all, since each got the
  // same "Go" and the same steps. A finished transition would mean less blending work, so the
  // result is reported as an error.
  if (!animators.empty() && (!animators[0]->IsInTransition(0) || !animators[0]->IsInTransition(1)))
    state.SkipWithError("the soldiers left their blends");
  // One AimIK and one LimbIK for each soldier: 50 soldiers make 100 solvers.
  if (ik && system.SolverCount() != 2 * animators.size()) state.SkipWithError("the solvers are not all registered");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SoldierPoses)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMicrosecond);

void BM_ParseSoldierController(benchmark::State& state) {
  // Read once before the loop, so only the parsing is measured, along with freeing each result at
  // the end of its iteration.
  const std::string text = SoldierText();
  for (auto _ : state) {
    auto result = ParseAnimatorController(text, "soldier.json");
    benchmark::DoNotOptimize(result.controller);
  }
}
BENCHMARK(BM_ParseSoldierController);

}  // namespace
}  // namespace bh
