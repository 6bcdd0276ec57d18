/*
 * Steps a real Game through simulated time and checks how ParticleSystem starts, emits, pauses,
 * stops and cleans up. Most tests take a stopped system from MakeSystem, change the few fields
 * they care about, then call Play or Emit themselves. Particles age and move only as the game
 * steps, so most expectations follow a StepSeconds call and rest on sums of duration and lifetime.
 * The determinism tests build their own Games instead, since they compare runs under different
 * seeds.
 */
#include <gtest/gtest.h>

#include "platform/core/Game.h"
#include "platform/render/EffectsSystem.h"
#include "platform/render/ParticleSystem.h"

namespace bh::test {
namespace {

class ParticleSystemTest : public ::testing::Test {
 protected:
  // The fixed seed makes each run draw the same random particles. GoogleTest builds a new fixture,
  // and so a new Game, for each test.
  Game game{GameOptions{.seed = 7, .consoleLog = false}};

  /// A stopped, non-looping system: 1 s cycles, particles living 0.5 s, 20 a second.
  ParticleSystem* MakeSystem(const std::string& name = "fx", Transform* parent = nullptr) {
    // The object stays inactive until ActivateBuilt, so the fields below are in place before the
    // system wakes. If playOnAwake were cleared after activation, the system would already have
    // started.
    GameObject* go = game.CreateGameObjectForBuild(name, parent);
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = false;
    ps->loop = false;
    ps->duration = 1.0f;
    ps->startLifetime = 0.5f;
    ps->emissionRate = 20.0f;
    game.ActivateBuilt(*go);
    return ps;
  }
};

TEST_F(ParticleSystemTest, ANonLoopingSystemPlaysItsCycleThenStopsOnceItsParticlesDie) {
  ParticleSystem* ps = MakeSystem();
  // A frame passes before the check, to show that nothing starts the system late.
  game.Frame();
  EXPECT_FALSE(ps->IsPlaying());
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  game.StepSeconds(0.5);
  EXPECT_TRUE(ps->IsEmitting());
  EXPECT_NEAR(ps->GetTime(), 0.5f, 1e-4f);
  // 20 a second over half a second, each living 0.5 s: about ten alive.
  EXPECT_GE(ps->ParticleCount(), 9);
  // One particle comes every 0.05 s, so the band of one either side allows for a birth or death
  // landing on the step's edge.
  EXPECT_LE(ps->ParticleCount(), 11);

  // This reaches 1.0 s, the full duration. Particles born in the second half of the cycle are
  // still inside their 0.5 s lifetime.
  game.StepSeconds(0.5);
  EXPECT_FALSE(ps->IsEmitting()) << "the cycle is over";
  EXPECT_TRUE(ps->IsPlaying()) << "still playing while particles live";
  EXPECT_GT(ps->ParticleCount(), 0);

  // The total is now 1.6 s; the last particle, born by 1.0 s, is dead by 1.5 s.
  game.StepSeconds(0.6);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_TRUE(ps->IsStopped());
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_EQ(EffectsSystem::Of(game).TrackedParticleSystems(), 0) << "a finished system costs nothing per frame";
}

TEST_F(ParticleSystemTest, ALoopingSystemRepeatsItsBurstEveryCycle) {
  ParticleSystem* ps = MakeSystem();
  ps->loop = true;
  // With no steady emission, bursts are the only source of particles.
  ps->emissionRate = 0.0f;
  ps->burstCount = 5;
  // Ten seconds outlasts the test, so no particle dies and the count equals everything emitted: 3
  // bursts of 5 make 15.
  ps->startLifetime = 10.0f;
  ps->Play();
  game.Frame();
  EXPECT_EQ(ps->ParticleCount(), 5);
  game.StepSeconds(2.5);
  EXPECT_EQ(ps->ParticleCount(), 15) << "bursts at 0, 1 and 2 s";
  EXPECT_TRUE(ps->IsPlaying());
}

// One row of the Stop test: aliveAfterStop is what IsAlive must return straight after the call,
// before another frame runs.
struct StopCase {
  const char* name;
  ParticleStopBehavior behavior;
  bool aliveAfterStop;
};

class ParticleStopTest : public ParticleSystemTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(ParticleStopTest, StopEndsPlayingAtOnceAndKeepsOrClearsTheParticles) {
  ParticleSystem* ps = MakeSystem();
  ps->Play();
  game.StepSeconds(0.25);
  // With no particles to keep or clear, the two behaviours would look the same, so the test ends
  // here if none exist.
  ASSERT_GT(ps->ParticleCount(), 0);
  ps->Stop(true, GetParam().behavior);
  EXPECT_FALSE(ps->IsPlaying());
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_EQ(ps->IsAlive(), GetParam().aliveAfterStop);
  const int left = ps->ParticleCount();
  game.StepSeconds(0.25);
  EXPECT_LE(ps->ParticleCount(), left) << "no new particles after Stop";
  // Now 0.75 s after Stop, longer than the 0.5 s lifetime, so even kept particles are gone and
  // both cases end alike.
  game.StepSeconds(0.5);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

INSTANTIATE_TEST_SUITE_P(ParticleSystemTest, ParticleStopTest,
                         ::testing::Values(StopCase{"StopEmitting", ParticleStopBehavior::StopEmitting, true},
                                           StopCase{"StopEmittingAndClear", ParticleStopBehavior::StopEmittingAndClear,
                                                    false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ParticleSystemTest, PauseHoldsParticlesAndPlayResumes) {
  ParticleSystem* ps = MakeSystem();
  ps->Play();
  game.StepSeconds(0.25);
  ps->Pause();
  EXPECT_TRUE(ps->IsPaused());
  const int count = ps->ParticleCount();
  const Vector3 where = ps->Particles().front().position;
  // A full second is twice the particle lifetime; if pausing did not freeze ageing, the list would
  // be empty by now.
  game.StepSeconds(1.0);
  EXPECT_EQ(ps->ParticleCount(), count);
  EXPECT_EQ(ps->Particles().front().position, where);
  ps->Play();
  EXPECT_TRUE(ps->IsPlaying());
  EXPECT_NEAR(ps->GetTime(), 0.25f, 1e-4f) << "resumed, not restarted";
}

TEST_F(ParticleSystemTest, PlayReachesActiveChildSystemsUnlessAskedNotTo) {
  ParticleSystem* root = MakeSystem("root");
  ParticleSystem* child = MakeSystem("child", root->GetTransform());
  ParticleSystem* hidden = MakeSystem("hidden", root->GetTransform());
  hidden->GetGameObject()->SetActive(false);
  // Play(false) runs while the child is still stopped. The second Play finds the root already
  // playing and must reach the child all the same.
  root->Play(false);
  EXPECT_FALSE(child->IsPlaying());
  root->Play();
  EXPECT_TRUE(child->IsPlaying());
  EXPECT_FALSE(hidden->IsPlaying());
  // No frame has run since Play, so the stopped root holds no particles and only the child can
  // keep IsAlive() true.
  root->Stop(false);
  EXPECT_TRUE(root->IsAlive()) << "with children: the child still plays";
  EXPECT_FALSE(root->IsAlive(false));
}

TEST_F(ParticleSystemTest, PlayOnAwakeStartsWhenShownAndHidingClearsIt) {
  GameObject* go = game.CreateGameObjectForBuild("muzzle");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->loop = false;
  ps->duration = 0.1f;
  ps->emissionRate = 100.0f;
  // Hidden before activation, so the default playOnAwake has nothing to act on until the object is
  // first shown.
  go->SetActive(false);
  game.ActivateBuilt(*go);
  EXPECT_FALSE(ps->IsPlaying());
  go->SetActive(true);
  EXPECT_TRUE(ps->IsPlaying());
  // Half of the 0.1 s cycle: about five particles exist and the system is still playing when it
  // gets hidden.
  game.StepSeconds(0.05);
  EXPECT_GT(ps->ParticleCount(), 0);
  go->SetActive(false);
  EXPECT_EQ(ps->ParticleCount(), 0);
  EXPECT_FALSE(ps->IsPlaying());
  go->SetActive(true);
  EXPECT_TRUE(ps->IsPlaying()) << "shown again, it plays again from the start";
  EXPECT_FLOAT_EQ(ps->GetTime(), 0.0f);
}

TEST_F(ParticleSystemTest, EmissionStopsAtMaxParticles) {
  ParticleSystem* ps = MakeSystem();
  ps->maxParticles = 3;
  ps->Emit(10);
  EXPECT_EQ(ps->ParticleCount(), 3);
  EXPECT_FALSE(ps->IsPlaying()) << "Emit does not start playing";
  // Longer than the 0.5 s lifetime, which shows that a system that is not playing still ages its
  // particles.
  game.StepSeconds(0.6);
  EXPECT_EQ(ps->ParticleCount(), 0) << "emitted particles still live and die";
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesFallWithGravityAndStayBehindAMovingEmitter) {
  ParticleSystem* ps = MakeSystem();
  ps->simulationSpace = ParticleSimulationSpace::World;
  ps->gravityModifier = 1.0f;
  // Zero speed and zero radius start the particle at rest exactly on the emitter, leaving gravity
  // as its only motion.
  ps->startSpeed = 0.0f;
  ps->shapeRadius = 0.0f;
  ps->startLifetime = 5.0f;
  ps->GetTransform()->SetPosition({10, 0, 0});
  ps->Emit(1);
  // The emitter leaves after the particle is born at x = 10; a particle tied to it would end up at
  // x = 0.
  ps->GetTransform()->SetPosition({0, 0, 0});
  game.StepSeconds(0.5);
  const Particle& p = ps->Particles().at(0);
  EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-3f);
  EXPECT_NEAR(ps->WorldPosition(p).x, 10.0f, 1e-4f);
  // Half of 9.81 times 0.5 squared is a fall of about 1.23 m; the looser bound tolerates stepwise
  // integration.
  EXPECT_LT(ps->WorldPosition(p).y, -1.0f);
}

TEST_F(ParticleSystemTest, LocalSpaceParticlesMoveWithTheirEmitter) {
  ParticleSystem* ps = MakeSystem();
  ps->startSpeed = 2.0f;
  // Without spread or radius the particle flies straight along local Z: 2 m/s for 0.25 s gives 0.5
  // m.
  ps->shapeAngle = 0.0f;
  ps->shapeRadius = 0.0f;
  ps->Emit(1);
  game.StepSeconds(0.25);
  ps->GetTransform()->SetPosition({0, 3, 0});
  const Vector3 world = ps->WorldPosition(ps->Particles().at(0));
  EXPECT_NEAR(world.y, 3.0f, 1e-4f);
  EXPECT_NEAR(world.z, 0.5f, 1e-3f) << "along the emitter's forward axis at 2 m/s";
}

TEST_F(ParticleSystemTest, AFinishedSystemCarriesOutItsStopAction) {
  ParticleSystem* destroyed = MakeSystem("destroyed");
  destroyed->stopAction = ParticleStopAction::Destroy;
  ParticleSystem* disabled = MakeSystem("disabled");
  disabled->stopAction = ParticleStopAction::Disable;
  // A handle turns false once its object is destroyed. The disabled object survives, so a raw
  // pointer is enough for it.
  Handle<GameObject> a(destroyed->GetGameObject());
  GameObject* b = disabled->GetGameObject();
  destroyed->Play();
  disabled->Play();
  // The last particles die near 1.5 s, so 1.4 s is just before the stop action and 1.6 s just
  // after.
  game.StepSeconds(1.4);
  EXPECT_TRUE(a);
  EXPECT_TRUE(b->ActiveSelf());
  game.StepSeconds(0.2);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b->ActiveSelf());
}

TEST(ParticleDeterminismTest, TheSameGameSeedGivesTheSameParticles) {
  auto run = [](uint32_t seed) {
    Game game{GameOptions{.seed = seed, .consoleLog = false}};
    auto* ps = game.CreateGameObject("fx")->AddComponent<ParticleSystem>();
    ps->emissionRate = 50.0f;
    game.StepSeconds(0.5);
    // Positions are copied out because the particles go away with the local Game when the lambda
    // returns.
    std::vector<Vector3> out;
    for (const Particle& p : ps->Particles()) out.push_back(p.position);
    return out;
  };
  const auto a = run(3), b = run(3), c = run(4);
  // Two empty runs would compare equal and prove nothing.
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(ParticleDeterminismTest, AFixedSeedIgnoresTheGameSeed) {
  auto first = [](uint32_t gameSeed) {
    Game game{GameOptions{.seed = gameSeed, .consoleLog = false}};
    auto* ps = game.CreateGameObjectForBuild("fx")->AddComponent<ParticleSystem>();
    ps->useAutoRandomSeed = false;
    ps->randomSeed = 99;
    game.ActivateBuilt(*ps->GetGameObject());
    ps->Emit(1);
    return ps->Particles().at(0).velocity;
  };
  EXPECT_EQ(first(1), first(2));
}

}  // namespace
}  // namespace bh::test
