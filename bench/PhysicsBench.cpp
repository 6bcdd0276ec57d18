// Physics costs at the scale of a level: one step with 300 dynamic bodies falling onto and resting
// on the ground among cover boxes, 500 ray casts into that scene, and both in one frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/Game.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace bh {
namespace {

// Game time advances by 0.02 s a frame whatever the real time taken, so a slow machine simulates
// the same amount per frame as a fast one.
GameOptions OneStepPerFrame() {
  GameOptions o;
  o.clock = std::make_unique<FixedClock>(0.02);
  o.consoleLog = false;
  return o;
}

// The shared set-up of most benchmarks below. The game owns the objects, and the raw body pointers
// stay valid only as long as it keeps them.
struct Scene {
  Game game{OneStepPerFrame()};
  // Members are initialised in the order they are declared, so game must stay above this reference
  // to its physics world.
  PhysicsWorld& world = PhysicsWorld::Of(game);
  std::vector<Rigidbody*> bodies;
  std::vector<Ray> rays;
  size_t nextDrop = 0;

  Scene() {
    Random& random = game.GetRandom();
    GameObject* ground = game.CreateGameObject("ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    // The box is 1 thick and centred at -0.5, so its top lies at y = 0. Covers 1.2 high and
    // centred at 0.6 stand exactly on it.
    ground->AddComponent<BoxCollider>()->size = {60, 1, 60};
    for (int i = 0; i < 30; ++i) {
      GameObject* cover = game.CreateGameObject("cover");
      cover->GetTransform()->SetPosition({random.Range(-25.0f, 25.0f), 0.6f, random.Range(-25.0f, 25.0f)});
      cover->GetTransform()->SetRotation(Quaternion::Euler(0, random.Range(0.0f, 180.0f), 0));
      cover->AddComponent<BoxCollider>()->size = {3, 1.2f, 0.6f};
    }
    for (int i = 0; i < 300; ++i) {
      GameObject* go = game.CreateGameObject("body");
      // Bodies start on a grid of 20 columns and 15 rows, x from -15 to 13.5 and z from -11 to 10.
      // The 1.5 spacing is wider than any of the boxes and spheres, which keeps neighbours apart
      // at the start.
      go->GetTransform()->SetPosition({static_cast<float>(i % 20) * 1.5f - 15.0f, random.Range(0.5f, 4.0f),
                                       static_cast<float>(i / 20) * 1.5f - 11.0f});
      // The shapes alternate, giving 100 boxes, 100 spheres and 100 capsules, so contacts mix
      // shape types.
      switch (i % 3) {
        case 0:
          go->AddComponent<BoxCollider>()->size = {0.8f, 0.8f, 0.8f};
          break;
        case 1:
          go->AddComponent<SphereCollider>()->radius = 0.4f;
          break;
        default:
          go->AddComponent<CapsuleCollider>()->radius = 0.3f;
          break;
      }
      bodies.push_back(go->AddComponent<Rigidbody>());
    }
    for (int i = 0; i < 500; ++i) {
      const Vector3 from(random.Range(-28.0f, 28.0f), random.Range(0.3f, 2.5f), random.Range(-28.0f, 28.0f));
      const Vector3 to(random.Range(-28.0f, 28.0f), random.Range(0.0f, 1.0f), random.Range(-28.0f, 28.0f));
      // The second point only sets the direction: CastRays limits the length to 60, so a ray can
      // go on beyond it. Both points are low, which sends the rays through the height of the
      // covers and bodies.
      rays.emplace_back(from, to - from);
    }
    game.Step(150);  // settled: most bodies rest, several sleep
  }

  /// Keeps the scene busy: two bodies a step are lifted and dropped again, and none is left asleep.
  void Stir() {
    for (int k = 0; k < 2; ++k) {
      // nextDrop carries over between calls, so two bodies a call take turns and all 300 have been
      // dropped after 150 calls. The remainder keeps the index in range.
      Rigidbody* rb = bodies[nextDrop++ % bodies.size()];
      Vector3 p = rb->GetTransform()->GetPosition();
      rb->GetTransform()->SetPosition({p.x, 4.0f, p.z});
      // Clearing the velocity makes each drop start from rest, whatever speed the body had before
      // the lift.
      rb->SetVelocity({0, 0, 0});
    }
    // Sleeping bodies cost a step little, so without this the measured time would fall as the
    // scene settles.
    for (Rigidbody* rb : bodies) rb->WakeUp();
  }

  // Returning the number of hits gives callers a result to hand to DoNotOptimize, so the casts
  // can't be dropped as unused.
  int CastRays() {
    int hits = 0;
    RaycastHit hit;
    for (const Ray& r : rays) hits += world.Raycast(r, hit, 60.0f) ? 1 : 0;
    return hits;
  }
};

void BM_PhysicsStep300Bodies(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.Stir();
    scene.game.Frame();
  }
  // Read once after the loop, so it describes the last step and is not an average.
  state.counters["touchingPairs"] = scene.world.TouchingPairCount();
}
BENCHMARK(BM_PhysicsStep300Bodies)->Unit(benchmark::kMicrosecond);

void BM_Raycast500(benchmark::State& state) {
  Scene scene;
  int hits = 0;
  // No frame runs between passes, so the same rays meet the same still scene each time.
  for (auto _ : state) benchmark::DoNotOptimize(hits = scene.CastRays());
  state.counters["hits"] = hits;
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Raycast500)->Unit(benchmark::kMicrosecond);

void BM_PhysicsStep300BodiesAnd500Raycasts(benchmark::State& state) {
  Scene scene;
  int hits = 0;
  for (auto _ : state) {
    scene.Stir();
    scene.game.Frame();
    // The rays are cast after the frame, so they query the scene as the step has just left it.
    benchmark::DoNotOptimize(hits = scene.CastRays());
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_PhysicsStep300BodiesAnd500Raycasts)->Unit(benchmark::kMicrosecond);

void BM_OverlapSphere100(benchmark::State& state) {
  Scene scene;
  Random& random = scene.game.GetRandom();
  std::vector<Vector3> centres;
  for (int i = 0; i < 100; ++i) centres.push_back({random.Range(-20.0f, 20.0f), 0.5f, random.Range(-20.0f, 20.0f)});
  size_t found = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter reports the colliders found by one round of 100 queries,
    // not the sum over the run.
    found = 0;
    for (const Vector3& c : centres) found += scene.world.OverlapSphere(c, 5.0f).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["colliders"] = static_cast<double>(found);
}
BENCHMARK(BM_OverlapSphere100)->Unit(benchmark::kMicrosecond);

// A level's worth of static geometry (1000 boxes under a few parents) around 50 moving bodies: the
// per-step cost of checking every collider for moves and edits.
void BM_PhysicsStepWith1000StaticColliders(benchmark::State& state) {
  Game game{OneStepPerFrame()};
  PhysicsWorld& world = PhysicsWorld::Of(game);
  Random& random = game.GetRandom();
  GameObject* level = game.CreateGameObject("level");
  GameObject* ground = game.CreateGameObject("ground", level->GetTransform());
  ground->GetTransform()->SetPosition({0, -0.5f, 0});
  ground->AddComponent<BoxCollider>()->size = {200, 1, 200};
  // Ten groups of 100 props sit two levels below the root. They have no Rigidbody, which makes
  // them static.
  for (int g = 0; g < 10; ++g) {
    GameObject* group = game.CreateGameObject("block", level->GetTransform());
    for (int i = 0; i < 100; ++i) {
      GameObject* prop = game.CreateGameObject("prop", group->GetTransform());
      prop->GetTransform()->SetPosition(
          {random.Range(-90.0f, 90.0f), random.Range(0.5f, 3.0f), random.Range(-90.0f, 90.0f)});
      prop->AddComponent<BoxCollider>()->size = {random.Range(0.5f, 3.0f), 1, random.Range(0.5f, 3.0f)};
    }
  }
  std::vector<Rigidbody*> bodies;
  for (int i = 0; i < 50; ++i) {
    GameObject* go = game.CreateGameObject("body");
    go->GetTransform()->SetPosition(
        {random.Range(-20.0f, 20.0f), random.Range(5.0f, 10.0f), random.Range(-20.0f, 20.0f)});
    go->AddComponent<SphereCollider>()->radius = 0.4f;
    bodies.push_back(go->AddComponent<Rigidbody>());
  }
  game.Step(100);
  for (auto _ : state) {
    // Keeps the 50 spheres simulated once they have landed, so the load stays alike from frame to
    // frame.
    for (Rigidbody* rb : bodies) rb->WakeUp();
    game.Frame();
  }
  // The total takes in the 1000 props, the ground and the 50 spheres, 1051 in all.
  state.counters["colliders"] = world.ColliderCount();
}
BENCHMARK(BM_PhysicsStepWith1000StaticColliders)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bh
