// Contact and trigger reports: who gets them, exactly once per begin and end, what they carry.
#include <thread>

#include "PhysicsTestSupport.h"

namespace bh::test {
namespace {

/// Moves its object along x by 'speed' every physics step (as game code moving a Transform does).
class Mover : public Component {
  BH_COMPONENT(Mover, Component)

 public:
  float speed = 3.0f;
  bool useMovePosition = false;
  // Starts from the Transform's present position, so whatever else moved the object is kept. The
  // MovePosition path needs a Rigidbody on the same object; a collider without a body has to use
  // the Transform path.
  void FixedUpdate() override {
    Transform* t = GetTransform();
    const Vector3 next = t->GetPosition() + Vector3(speed * GetGame().Time().deltaTime, 0, 0);
    if (useMovePosition)
      GetComponent<Rigidbody>()->MovePosition(next);
    else
      t->SetPosition(next);
  }
};

enum class Kind { Static, Kinematic, Dynamic };

struct TriggerCase {
  const char* name;
  Kind zone;     // the trigger box
  Kind visitor;  // a small sphere crossing it along x
  bool reported;
};

class TriggerCrossingTest : public PhysicsTest, public ::testing::WithParamInterface<TriggerCase> {
 protected:
  // Static means no Rigidbody is added. The others get one without gravity, so that a dynamic
  // visitor crosses the zone in a straight line instead of falling past it.
  void Give(Component* c, Kind kind) {
    if (kind == Kind::Static) return;
    Rigidbody* rb = Body(c, 1.0f, false);
    rb->isKinematic = kind == Kind::Kinematic;
  }
};

TEST_P(TriggerCrossingTest, EnterStayAndExitComeOnceEachOnBothSides) {
  const TriggerCase& c = GetParam();
  BoxCollider* zone = Box("zone", {0, 0, 0}, {2, 2, 2});
  zone->isTrigger = true;
  Give(zone, c.zone);
  SphereCollider* visitor = Sphere("visitor", {-3, 0, 0}, 0.25f);
  Give(visitor, c.visitor);
  // A dynamic body coasts at 3 m/s; the other kinds need a Mover, whose default speed is the same,
  // so the step counts below hold for each kind.
  if (c.visitor == Kind::Dynamic)
    visitor->GetComponent<Rigidbody>()->SetVelocity({3, 0, 0});
  else
    visitor->GetGameObject()->AddComponent<Mover>();
  ContactRecorder* inZone = Record(zone);
  ContactRecorder* inVisitor = Record(visitor);

  game.Step(100);  // 2 s at 3 m/s: from x = -3 to x = 3, through the zone
  EXPECT_GT(visitor->GetTransform()->GetPosition().x, 2.5f);
  for (ContactRecorder* r : {inZone, inVisitor}) {
    if (!c.reported) {
      EXPECT_EQ(r->Total(), 0);
      continue;
    }
    EXPECT_EQ(r->triggerEnter, 1);
    EXPECT_EQ(r->triggerExit, 1);
    // Overlapping while the centre travels from -1.25 to 1.25: 2.5 m at 0.06 m per step.
    EXPECT_GT(r->triggerStay, 35);
    // 2.5 / 0.06 is about 42 overlapping steps, so the window of 36 to 44 catches both skipped and
    // doubled stay reports.
    EXPECT_LT(r->triggerStay, 45);
    EXPECT_EQ(r->collisionEnter + r->collisionStay + r->collisionExit, 0) << "triggers never collide";
    // The log holds begins and ends but no stays, so these two entries show that neither was
    // repeated or swapped.
    EXPECT_EQ(r->order, (std::vector<std::string>{"TriggerEnter", "TriggerExit"}));
  }
  if (c.reported) {
    EXPECT_EQ(inZone->lastTrigger, visitor);
    EXPECT_EQ(inVisitor->lastTrigger, zone);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TriggerCrossingTest,
    ::testing::Values(TriggerCase{"StaticMeetsStatic", Kind::Static, Kind::Static, false},
                      TriggerCase{"KinematicVisitor", Kind::Static, Kind::Kinematic, true},
                      TriggerCase{"DynamicVisitor", Kind::Static, Kind::Dynamic, true},
                      TriggerCase{"KinematicZoneStaticVisitor", Kind::Kinematic, Kind::Static, true},
                      TriggerCase{"KinematicMeetsKinematic", Kind::Kinematic, Kind::Kinematic, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, FallingBallLandsWithOneEnterThenStaysAndContactsPointUp) {
  BoxCollider* ground = Ground();
  SphereCollider* ball = Sphere("ball", {0, 1, 0}, 0.5f);
  Body(ball);
  ContactRecorder* onBall = Record(ball);
  ContactRecorder* onGround = Record(ground);
  // The ball has a gap of 0.5 m to fall, about 16 steps, which leaves some 44 of the 60 for stay
  // reports, above the limit of 30.
  game.Step(60);
  EXPECT_EQ(onBall->collisionEnter, 1);
  EXPECT_EQ(onGround->collisionEnter, 1);
  EXPECT_EQ(onBall->collisionExit, 0);
  EXPECT_GT(onBall->collisionStay, 30);
  const Collision& seen = onBall->lastCollision;
  // In a report, collider is the other side and thisCollider the receiver's own; the ground's
  // report further down swaps the roles and turns the normal round.
  EXPECT_EQ(seen.collider.Get(), ground);
  EXPECT_EQ(seen.thisCollider.Get(), ball);
  EXPECT_FALSE(seen.rigidbody) << "the ground is static";
  EXPECT_EQ(seen.gameObject.Get(), ground->GetGameObject());
  ASSERT_GT(seen.GetContactCount(), 0);
  ExpectNear(seen.GetContact(0).normal, {0, 1, 0}, 1e-3f, "from the ground toward the ball");
  EXPECT_NEAR(seen.GetContact(0).point.y, 0.0f, 0.02f);
  // The ground sees it the other way round.
  ASSERT_GT(onGround->lastCollision.GetContactCount(), 0);
  ExpectNear(onGround->lastCollision.GetContact(0).normal, {0, -1, 0}, 1e-3f);
  EXPECT_EQ(onGround->lastCollision.rigidbody.Get(), ball->GetComponent<Rigidbody>());
  EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.02f) << "resting on the ground";
}

TEST_F(PhysicsTest, ImpactReportCarriesTheApproachSpeed) {
  Ground();
  SphereCollider* ball = Sphere("ball", {0, 0.6f, 0}, 0.5f);
  Body(ball, 2.0f, false)->SetVelocity({0, -4, 0});
  ContactRecorder* onBall = Record(ball);
  ContactRecorder* first = nullptr;
  // The gap is 0.1 m and the ball covers 0.08 m per step, so the touch comes within a few steps.
  // Stopping at the first enter keeps later reports from replacing the one under test, and the
  // bound of 10 ends the loop if none comes.
  for (int i = 0; i < 10 && onBall->collisionEnter == 0; ++i) game.Step(1);
  first = onBall;
  ASSERT_EQ(first->collisionEnter, 1);
  // The velocity is the other side's relative to the receiver's: 0 - (-4) = 4 upward for a ball
  // falling onto a still ground.
  ExpectNear(first->lastCollision.relativeVelocity, {0, 4, 0}, 0.1f, "the ground comes at the ball");
}

TEST_F(PhysicsTest, CompoundColliderOnAChildReportsToTheChildAndTheBodyObject) {
  BoxCollider* ground = Ground();
  GameObject* root = Object("root", {0, 2, 0});
  // One body with two child colliders: the foot's underside starts at 2 - 1 - 0.25 = 0.75, so it
  // lands while the head stays 2 m above it.
  Rigidbody* rb = root->AddComponent<Rigidbody>();
  GameObject* foot = game.CreateGameObject("foot", root->GetTransform());
  foot->GetTransform()->SetLocalPosition({0, -1, 0});
  auto* footCollider = foot->AddComponent<BoxCollider>();
  footCollider->size = {1, 0.5f, 1};
  auto* head = game.CreateGameObject("head", root->GetTransform());
  head->GetTransform()->SetLocalPosition({0, 1, 0});
  head->AddComponent<SphereCollider>();
  ContactRecorder* onRoot = root->AddComponent<ContactRecorder>();
  ContactRecorder* onFoot = foot->AddComponent<ContactRecorder>();
  ContactRecorder* onHead = head->AddComponent<ContactRecorder>();
  ContactRecorder* onGround = Record(ground);

  EXPECT_EQ(footCollider->GetAttachedRigidbody(), rb);
  game.Step(60);
  EXPECT_EQ(onFoot->collisionEnter, 1);
  EXPECT_EQ(onRoot->collisionEnter, 1) << "the body's object hears about its child's contact";
  EXPECT_EQ(onHead->Total(), 0) << "the head never touches the ground";
  EXPECT_EQ(onRoot->lastCollision.thisCollider.Get(), footCollider);
  EXPECT_EQ(onRoot->lastCollision.collider.Get(), ground);
  // Here collider names the exact shape hit, the foot, while gameObject names the owner of the
  // body; code that needs the child must go through collider.
  EXPECT_EQ(onGround->lastCollision.collider.Get(), footCollider);
  EXPECT_EQ(onGround->lastCollision.rigidbody.Get(), rb);
  EXPECT_EQ(onGround->lastCollision.gameObject.Get(), root) << "the other side is the body's object";
  // The foot (0.25 below its centre) rests on the ground: the root sits 1.25 up.
  EXPECT_NEAR(root->GetTransform()->GetPosition().y, 1.25f, 0.03f);
}

/// Destroys, on its first contact, either its own object or the other one, at once.
class Destroyer : public Component {
  BH_COMPONENT(Destroyer, Component)

 public:
  bool destroyOther = false;
  void OnCollisionEnter(const Collision& c) override {
    // Acts at once, in the middle of the step's reports. When the target is its own object, the
    // component is destroyed inside its own method, so no member may be used after the call.
    GetGame().DestroyImmediate(destroyOther ? c.gameObject.Get() : GetGameObject());
  }
};

struct DestroyCase {
  const char* name;
  bool onGround;  // the destroyer sits on the ground (and removes each ball) or on each ball (itself)
};

class DestroyInReportTest : public PhysicsTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyInReportTest, ObjectsDestroyedInsideReportsMissTheirRemainingReports) {
  BoxCollider* ground = Ground();  // created first: it hears of each landing before the ball does
  ContactRecorder* onGround = Record(ground);
  if (GetParam().onGround) ground->GetGameObject()->AddComponent<Destroyer>()->destroyOther = true;
  std::vector<ContactRecorder*> balls;
  for (int i = 0; i < 5; ++i) {
    // The balls stand 2 m apart with a radius of 0.5, so they touch the ground but not one
    // another, and they start at one height so that the five land in the same step.
    SphereCollider* ball = Sphere("ball" + std::to_string(i), {static_cast<float>(i) * 2.0f, 0.55f, 0}, 0.5f);
    Body(ball);
    if (!GetParam().onGround) ball->GetGameObject()->AddComponent<Destroyer>();
    balls.push_back(Record(ball));
  }
  // The raw pointers must not be used once the balls are gone. The handles are taken while the
  // recorders live and turn empty when they are destroyed, which the last check relies on.
  std::vector<Handle<ContactRecorder>> ballHandles(balls.begin(), balls.end());
  game.Step(30);
  EXPECT_EQ(world.BodyCount(), 0);
  EXPECT_EQ(world.ColliderCount(), 1);
  EXPECT_EQ(world.TouchingPairCount(), 0);
  EXPECT_EQ(onGround->collisionEnter, 5);
  EXPECT_EQ(onGround->collisionExit, 0) << "a destroyed collider leaves silently";
  for (auto& h : ballHandles) EXPECT_FALSE(h);
}

INSTANTIATE_TEST_SUITE_P(Who, DestroyInReportTest,
                         ::testing::Values(DestroyCase{"TheBallItself", false},
                                           DestroyCase{"TheGroundRemovesTheBall", true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PhysicsTest, DisablingATriggerEndsItsTouchesSilentlyAndReenablingStartsAgain) {
  BoxCollider* zone = Box("zone", {0, 0, 0}, {4, 4, 4});
  zone->isTrigger = true;
  SphereCollider* visitor = Sphere("visitor", {0, 0, 0}, 0.5f);
  Body(visitor, 1.0f, false)->isKinematic = true;
  ContactRecorder* r = Record(visitor);
  game.Step(3);
  EXPECT_EQ(r->triggerEnter, 1);
  zone->SetEnabled(false);
  game.Step(3);
  // Disabling is not reported as an exit, so game code that counts enters against exits has to
  // handle a disabled trigger itself.
  EXPECT_EQ(r->triggerExit, 0);
  const int stays = r->triggerStay;
  game.Step(2);
  EXPECT_EQ(r->triggerStay, stays) << "no reports while disabled";
  zone->SetEnabled(true);
  game.Step(2);
  // Neither object moved; enabling the zone again counts as a fresh touch.
  EXPECT_EQ(r->triggerEnter, 2);
}

TEST_F(PhysicsTest, KinematicBodyMovedWithMovePositionPushesADynamicOne) {
  Ground();
  BoxCollider* pusher = Box("pusher", {-2, 0.5f, 0}, {1, 1, 1});
  Body(pusher)->isKinematic = true;
  auto* mover = pusher->GetGameObject()->AddComponent<Mover>();
  mover->useMovePosition = true;
  mover->speed = 2.0f;
  BoxCollider* crate = Box("crate", {0, 0.5f, 0}, {1, 1, 1});
  Body(crate);
  ContactRecorder* onCrate = Record(crate);
  game.Step(100);  // the pusher travels 4 m
  EXPECT_NEAR(pusher->GetTransform()->GetPosition().x, 2.0f, 1e-3f);
  // With the pusher's front at 2.5 and half a crate beyond it, the crate would sit at 3 or more;
  // 2.7 allows for some overlap.
  EXPECT_GT(crate->GetTransform()->GetPosition().x, 2.7f) << "pushed ahead of the pusher";
  EXPECT_GE(onCrate->collisionEnter, 1);
}

// A crate asleep half inside a kinematic block it ignores has no pair with it while it rests.
// Restoring the pair while both stand still must give the pair back: the block then wakes the
// crate and it is pushed out, as a sleeping crate always was.
TEST_F(PhysicsTest, ACrateRestingInsideAKinematicBlockItIgnoredIsPushedOutOnceThePairIsRestored) {
  for (const bool restore : {false, true}) {
    SCOPED_TRACE(restore ? "restored" : "still ignored");
    Game g(OneStepPerFrame());
    PhysicsWorld& w = PhysicsWorld::Of(g);
    auto box = [&](const char* name, Vector3 at, Vector3 size) {
      GameObject* go = g.CreateGameObject(name);
      go->GetTransform()->SetPosition(at);
      BoxCollider* c = go->AddComponent<BoxCollider>();
      c->size = size;
      return c;
    };
    box("ground", {0, -0.5f, 0}, {100, 1, 100});
    // The block reaches to x = -0.2 and the crate begins at -0.5, so they overlap by 0.3 m. Being
    // pushed out means moving about that far, hence the limit of 0.2 below; the kinematic block
    // cannot give way instead.
    BoxCollider* block = box("block", {-0.7f, 0.5f, 0}, {1, 1, 1});
    block->GetGameObject()->AddComponent<Rigidbody>()->isKinematic = true;
    BoxCollider* crate = box("crate", {0, 0.5f, 0}, {1, 1, 1});
    // Set before the first step and before the crate has a body; otherwise the overlap would be
    // resolved at once and the crate would not come to rest inside the block.
    w.IgnoreCollision(block, crate);
    Rigidbody* body = crate->GetGameObject()->AddComponent<Rigidbody>();
    g.Step(5);
    body->Sleep();
    g.Step(5);
    ASSERT_TRUE(body->IsSleeping());
    // The test neither moves nor wakes the crate here, so the restored pair alone has to set it
    // going.
    if (restore) w.IgnoreCollision(block, crate, false);
    g.Step(50);
    const float x = crate->GetTransform()->GetPosition().x;
    if (restore)
      EXPECT_GT(x, 0.2f) << "pushed out of the block";
    else
      EXPECT_NEAR(x, 0.0f, 1e-3f) << "left inside it";
  }
}

}  // namespace
}  // namespace bh::test

namespace bh::test {
namespace {

TEST_F(PhysicsTest, SleepingPairsStopStayReportsWithoutEndingTheTouch) {
  Ground();
  SphereCollider* ball = Sphere("ball", {0, 0.5f, 0}, 0.5f);
  Rigidbody* rb = Body(ball);
  ContactRecorder* onBall = Record(ball);
  game.Step(5);
  ASSERT_EQ(onBall->collisionEnter, 1);
  rb->Sleep();
  game.Step(1);
  const int stays = onBall->collisionStay;
  game.Step(10);
  EXPECT_EQ(onBall->collisionStay, stays);
  EXPECT_EQ(onBall->collisionExit, 0);
  rb->WakeUp();
  game.Step(2);
  EXPECT_GT(onBall->collisionStay, stays);
  EXPECT_EQ(onBall->collisionEnter, 1) << "the same touch goes on";
}

// Many pairs at once, some of them ending (lifted away) or dropped (destroyed) in the same steps:
// the pairs that go on must keep their one touch, not begin again.
TEST_F(PhysicsTest, ManyTouchesGoOnUnbrokenWhileOthersEndOrAreDropped) {
  Ground();
  constexpr int kBalls = 90;
  std::vector<Rigidbody*> bodies;
  std::vector<Handle<ContactRecorder>> recorders;
  // Ten columns, nine rows, 2 m apart: with a radius of 0.5 no two balls touch, so the touching
  // pairs are exactly one per ball, with the ground.
  for (int i = 0; i < kBalls; ++i) {
    SphereCollider* ball = Sphere("ball" + std::to_string(i),
                                  {static_cast<float>(i % 10) * 2.0f, 0.5f, static_cast<float>(i / 10) * 2.0f}, 0.5f);
    bodies.push_back(Body(ball));
    recorders.emplace_back(Record(ball));
  }
  game.Step(3);
  ASSERT_EQ(world.TouchingPairCount(), kBalls);
  // Every third ball is lifted clear, every third (offset by one) destroyed, the rest stay put.
  for (int i = 0; i < kBalls; ++i) {
    // 20 m is far more than a ball can fall in the three steps left, so its touch ends with one
    // exit and does not begin again.
    if (i % 3 == 0)
      bodies[i]->GetTransform()->SetPosition(bodies[i]->GetTransform()->GetPosition() + Vector3{0, 20, 0});
    if (i % 3 == 1) game.Destroy(bodies[i]->GetGameObject());
  }
  std::vector<int> staysBefore(kBalls);
  for (int i = 0; i < kBalls; ++i)
    if (i % 3 == 2) staysBefore[i] = recorders[i]->collisionStay;
  game.Step(3);
  EXPECT_EQ(world.TouchingPairCount(), kBalls / 3);
  for (int i = 0; i < kBalls; ++i) {
    const ContactRecorder* r = recorders[i].Get();
    // A destroyed ball takes its recorder along, so the handle gives null and there are no counts
    // left to read.
    if (i % 3 == 1) {
      EXPECT_EQ(r, nullptr);
      continue;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->collisionEnter, 1) << "ball " << i;
    EXPECT_EQ(r->collisionExit, i % 3 == 0 ? 1 : 0) << "ball " << i;
    if (i % 3 == 2) EXPECT_GT(r->collisionStay, staysBefore[i]) << "ball " << i;
  }
}

TEST_F(PhysicsTest, TurningAColliderIntoATriggerLetsBodiesFallThroughIt) {
  BoxCollider* floor = Box("floor", {0, -0.5f, 0}, {10, 1, 10});
  SphereCollider* ball = Sphere("ball", {0, 0.5f, 0}, 0.5f);
  Body(ball);
  ContactRecorder* onBall = Record(ball);
  game.Step(10);
  EXPECT_EQ(onBall->collisionEnter, 1);
  floor->isTrigger = true;
  game.Step(40);
  // The floor's underside is at -1, so a ball of radius 0.5 has left it below -1.5. Forty steps of
  // free fall cover about 3.2 m, enough for one trigger enter and one exit.
  EXPECT_LT(ball->GetTransform()->GetPosition().y, -1.5f);
  EXPECT_EQ(onBall->triggerEnter, 1) << "a trigger now";
  EXPECT_EQ(onBall->triggerExit, 1);
}

TEST_F(PhysicsTest, EditedShapesAndMovedChildCollidersTakeEffectAtTheNextStep) {
  GameObject* root = Object("root", {0, 0, 0});
  Rigidbody* rb = root->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* child = game.CreateGameObject("child", root->GetTransform());
  auto* box = child->AddComponent<BoxCollider>();
  // Casts along z from -10, so the result is 10 plus the z of the box's near face; -1 stands for a
  // miss, which no check accepts.
  auto distance = [&] {
    RaycastHit hit;
    return world.Raycast({0, 0, -10}, {0, 0, 1}, hit) ? hit.distance : -1.0f;
  };
  EXPECT_NEAR(distance(), 9.5f, 1e-3f);
  box->size = {1, 1, 3};
  game.Step(1);
  // Half of the new length of 3 puts the near face at -1.5.
  EXPECT_NEAR(distance(), 8.5f, 1e-3f) << "resized";
  child->GetTransform()->SetLocalPosition({0, 0, 2});
  game.Step(1);
  EXPECT_NEAR(distance(), 10.5f, 1e-3f) << "moved within its body";
  root->GetTransform()->SetLocalScale({1, 1, 2});
  game.Step(1);
  EXPECT_NEAR(distance(), 11.0f, 1e-3f) << "scaled with its parent: centre at 4, half length 3";
}

TEST(PhysicsThreadsTest, GamesOnSeparateThreadsSimulateIndependently) {
  // Builds a whole game on the calling thread and shares no game object with the other run; the
  // result goes out through the caller's pointer.
  auto run = [](float height, float* landedAt) {
    Game game{OneStepPerFrame()};
    PhysicsWorld& world = PhysicsWorld::Of(game);
    GameObject* ground = game.CreateGameObject("ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {20, 1, 20};
    // Five columns of four balls. Columns are 1.2 m apart, so they do not touch, and the balls in
    // a column are spaced by exactly their diameter, so each column falls straight and stays
    // stacked.
    for (int i = 0; i < 20; ++i) {
      GameObject* ball = game.CreateGameObject("ball");
      ball->GetTransform()->SetPosition({static_cast<float>(i % 5) * 1.2f, height + static_cast<float>(i / 5), 0});
      ball->AddComponent<SphereCollider>()->radius = 0.5f;
      ball->AddComponent<Rigidbody>();
    }
    game.Step(200);
    RaycastHit hit;
    *landedAt = world.Raycast({0, 10, 0}, {0, -1, 0}, hit) ? hit.point.y : -1.0f;
  };
  float a = 0, b = 0;
  std::thread t1(run, 2.0f, &a), t2(run, 6.0f, &b);
  // Both threads write through pointers to a and b, so they must be finished before either is
  // read.
  t1.join();
  t2.join();
  // Four balls stand in a column at x = 0 in each game, whatever height they fell from.
  EXPECT_NEAR(a, 4.0f, 0.05f);
  EXPECT_NEAR(b, 4.0f, 0.05f);
}

}  // namespace
}  // namespace bh::test
