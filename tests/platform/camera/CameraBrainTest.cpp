/*
 * Checks how a CameraBrain picks its live virtual camera and carries the main camera from one to
 * the next. The tests build a Game in code, change the priority, enabled state or active state of
 * virtual cameras, step frames, and compare the brain's transform and lens with worked-out values.
 * Changes are made between frames, so a frame or an explicit immediate update has to run before
 * the pose is looked at. The blend tests share a fixture with a 1 second blend, so at 60 frames a
 * second a count of frames reads as a share of the blend.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/camera/CameraSystem.h"
#include "platform/camera/CameraTestSupport.h"

namespace bh::test {
namespace {

Transform* BrainTransform(CameraBrain* brain) { return brain->GetTransform(); }

TEST(CameraBrainTest, TheLiveCameraIsTheActiveOneWithTheHighestPriority) {
  enum Change { None, HideFirst, DisableFirst, ReactivateFirst, HideAll, RaiseSecond };
  struct Case {
    const char* name;
    std::vector<int> priorities;  // activated in this order
    Change change;
    int expected;  // index of the live camera, -1 for none
  } cases[] = {
      {"higher priority wins", {10, 20}, None, 1},
      {"order of activation does not beat priority", {20, 10}, None, 0},
      {"a tie goes to the most recently activated", {10, 10, 5}, None, 1},
      {"a hidden camera does not count", {30, 20, 10}, HideFirst, 1},
      {"a disabled camera does not count", {30, 20, 10}, DisableFirst, 1},
      {"showing again makes it the most recent of a tie", {10, 10}, ReactivateFirst, 0},
      {"priority changes are seen at once", {20, 10}, RaiseSecond, 1},
      {"no active camera leaves nothing live", {10, 20}, HideAll, -1},
  };
  for (const Case& c : cases) {
    Game game{GameOptions{.consoleLog = false}};
    // A default blend of 0 makes each switch a cut, so one frame after the change the brain must
    // already stand exactly at the new camera.
    CameraBrain* brain = MakeMainCamera(game, 0.0f);
    std::vector<VirtualCamera*> cams;
    for (size_t i = 0; i < c.priorities.size(); ++i)
      cams.push_back(MakeFixedCamera(game, "vcam" + std::to_string(i), {static_cast<float>(i), 0, 0}, c.priorities[i]));
    // This frame lets the brain settle on a camera first, so the change below acts on a running
    // choice and not on the first one.
    game.Frame();
    switch (c.change) {
      case None:
        break;
      case HideFirst:
        cams[0]->GetGameObject()->SetActive(false);
        break;
      case DisableFirst:
        cams[0]->SetEnabled(false);
        break;
      case ReactivateFirst:
        // Camera 1 holds the tie at 10 because it was activated last. Hiding and showing camera 0
        // makes it the newest of the two, so the tie turns to it.
        cams[0]->GetGameObject()->SetActive(false);
        cams[0]->GetGameObject()->SetActive(true);
        break;
      case HideAll:
        for (VirtualCamera* v : cams) v->GetGameObject()->SetActive(false);
        break;
      case RaiseSecond:
        // 25 now beats camera 0's 20 although neither camera was activated again, so the brain
        // must compare the current priorities and not an order stored at activation.
        cams[1]->priority = 25;
        break;
    }
    game.Frame();
    // The index -1 must be caught before the cast, since as a size_t it would reach far outside
    // the vector.
    VirtualCamera* expected = c.expected < 0 ? nullptr : cams[static_cast<size_t>(c.expected)];
    EXPECT_EQ(brain->ActiveVirtualCamera(), expected) << c.name;
    // Camera i stands at x = i, so a wrong pick is off by at least 1 unit. With nothing live there
    // is no state to compare with.
    if (expected) ExpectNear(BrainTransform(brain)->GetPosition(), expected->State().position, 1e-5f, c.name);
  }
}

TEST(CameraBrainTest, WithNoLiveCameraTheCameraKeepsItsPose) {
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = MakeMainCamera(game, 0.0f);
  VirtualCamera* a = MakeFixedCamera(game, "a", {3, 4, 5}, 10);
  game.Frame();
  a->GetGameObject()->SetActive(false);
  // Set after the frame in which the brain moved to {3, 4, 5}. If the brain still wrote a pose
  // with no live camera, the two frames below would overwrite this one.
  BrainTransform(brain)->SetPosition({-1, -1, -1});  // a cutscene moving the camera itself
  game.Step(2);
  ExpectNear(BrainTransform(brain)->GetPosition(), {-1, -1, -1}, 1e-6f);
  EXPECT_FALSE(brain->IsBlending());
}

class CameraBlendTest : public ::testing::Test {
 protected:
  // B is created after A with the same priority and would win the tie, so it is hidden before the
  // first frame; each test therefore starts with A live and no blend running. The two differ in
  // place, yaw and lens, so half a blend is easy to read: x = 5, 45 degrees, a 60 degree view.
  void SetUp() override {
    brain = MakeMainCamera(game, 1.0f);
    a = MakeFixedCamera(game, "A", {0, 0, 0}, 10, 40.0f);
    b = MakeFixedCamera(game, "B", {10, 0, 0}, 10, 80.0f);
    b->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    b->GetGameObject()->SetActive(false);
    game.Frame();
  }
  // As the player switches aiming cameras: show the new one, hide the old one.
  void SwitchToB() {
    // B, shown last, already wins the tie at priority 10. Hiding A as well means that the blend
    // has to leave from a camera that is no longer active.
    b->GetGameObject()->SetActive(true);
    a->GetGameObject()->SetActive(false);
  }
  Camera* camera() const { return brain->OutputCamera(); }
  Vector3 position() const { return brain->GetTransform()->GetPosition(); }

  // GoogleTest builds a new fixture object for each test, so the game and these pointers start
  // afresh and no blend carries over.
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = nullptr;
  VirtualCamera* a = nullptr;
  VirtualCamera* b = nullptr;
};

// The default blend is 1 second, but with no earlier live camera there is nothing to blend from,
// so A's 40 degree lens is in place after the first frame.
TEST_F(CameraBlendTest, FirstLiveCameraIsACut) {
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_FLOAT_EQ(camera()->fieldOfView, 40.0f);
}

TEST_F(CameraBlendTest, BlendsPositionRotationAndLensWithEaseInOut) {
  SwitchToB();
  game.Step(15);  // a quarter of the blend
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
  // A is inactive by now but still counts as live, because it supplies the outgoing end of the
  // blend.
  EXPECT_TRUE(brain->IsLive(a) && brain->IsLive(b));
  // Ease in-out: 3t^2 - 2t^3 of 0.25 is 0.15625, slower than linear at the start.
  EXPECT_NEAR(position().x, 1.5625f, 0.01f);
  // 30 frames make t = 0.5, where the curve gives 3 * 0.25 - 2 * 0.125 = 0.5, so position, lens
  // and angle are all at their plain averages.
  game.Step(15);
  EXPECT_TRUE(brain->IsBlending()) << "still blending at half time";
  EXPECT_NEAR(position().x, 5.0f, 0.02f);
  EXPECT_NEAR(camera()->fieldOfView, 60.0f, 0.1f);
  EXPECT_NEAR(Quaternion::Angle(brain->GetTransform()->GetRotation(), Quaternion::identity()), 45.0f, 0.2f);
  EXPECT_NEAR(brain->BlendProgress(), 0.5f, 0.01f);

  // That makes 60 frames, just the blend time, so the blend has to end on the frame that reaches 1
  // second and not one later.
  game.Step(30);
  EXPECT_FALSE(brain->IsBlending()) << "done after the blend time";
  EXPECT_FALSE(brain->IsLive(a));
  ExpectNear(position(), b->State().position, 1e-5f);
  EXPECT_TRUE(brain->GetTransform()->GetRotation() == b->State().rotation);
  EXPECT_FLOAT_EQ(camera()->fieldOfView, 80.0f);
}

TEST_F(CameraBlendTest, ZeroBlendTimeCuts) {
  brain->defaultBlend = 0.0f;
  SwitchToB();
  game.Frame();
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(position(), {10, 0, 0}, 1e-5f);
  EXPECT_FLOAT_EQ(camera()->fieldOfView, 80.0f);
}

TEST_F(CameraBlendTest, BlendRunsOnGameTimeUnlessTheBrainIgnoresTheTimeScale) {
  SwitchToB();
  game.Step(30);
  game.Time().timeScale = 0.0f;
  const float frozenAt = position().x;
  // 120 frames are 2 seconds, twice the whole blend, so any time leaking into a stopped clock
  // would show.
  game.Step(120);
  EXPECT_TRUE(brain->IsBlending()) << "a paused game holds the blend";
  EXPECT_FLOAT_EQ(position().x, frozenAt);

  brain->ignoreTimeScale = true;
  // Half of the blend, 30 frames, is left; the extra frame is margin for rounding.
  game.Step(31);
  EXPECT_FALSE(brain->IsBlending()) << "on real time the blend ends while paused";
  ExpectNear(position(), {10, 0, 0}, 1e-5f);
}

TEST_F(CameraBlendTest, GoingBackMidBlendTakesOnlyTheWayAlreadyMade) {
  SwitchToB();
  game.Step(24);  // 40% of the way
  a->GetGameObject()->SetActive(true);
  b->GetGameObject()->SetActive(false);
  game.Frame();
  EXPECT_TRUE(brain->IsBlending());
  // The way back lasts as long as the blend had run: 24 frames of 60 are 0.4 seconds. The eased
  // position at that point is 0.352, outside the tolerance, so the share is one of time and not of
  // distance.
  EXPECT_NEAR(brain->BlendDuration(), 0.4f, 0.01f);
  game.Step(24);
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(position(), {0, 0, 0}, 1e-5f);
}

TEST_F(CameraBlendTest, AnInterruptedBlendLeavesFromWhereItHadGot) {
  VirtualCamera* c = MakeFixedCamera(game, "C", {0, 10, 0}, 5);
  // Hidden before a frame runs, so C plays no part until the blend from A to B is half done.
  c->GetGameObject()->SetActive(false);
  SwitchToB();
  game.Step(30);
  const Vector3 midway = position();
  c->priority = 50;
  c->GetGameObject()->SetActive(true);
  game.Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), c);
  EXPECT_TRUE(brain->IsBlending());
  // C is not the camera the blend came from, so the shortened way back does not apply and the full
  // default time is used.
  EXPECT_NEAR(brain->BlendDuration(), 1.0f, 1e-6f);
  // One frame into the new blend the eased share is about 0.0008 of some 11 units. Had the blend
  // from A to B kept running underneath, that frame alone would move the view by about 0.25 and
  // fail here.
  EXPECT_LT(Vector3::Distance(position(), midway), 0.05f) << "no jump at the switch";
  game.Step(60);
  ExpectNear(position(), {0, 10, 0}, 1e-5f);
}

TEST_F(CameraBlendTest, UpdateImmediatelySnapsToTheLiveCameraAndEndsTheBlend) {
  SwitchToB();
  game.Step(10);
  ASSERT_TRUE(brain->IsBlending());
  // No frame runs between this call and the checks, so the snap has to happen inside the call.
  brain->UpdateImmediately();
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(position(), {10, 0, 0}, 1e-5f);
  EXPECT_FLOAT_EQ(camera()->fieldOfView, 80.0f);
}

TEST(CameraBrainTest, AnImmediateUpdatePlacesTheViewAtATeleportedTargetBeforeTheNextFrame) {
  // Both ways in, the system's and the brain's own, must place the view alike.
  for (bool throughTheSystem : {false, true}) {
    Game game{GameOptions{.consoleLog = false}};
    CameraBrain* brain = MakeMainCamera(game, 2.0f);
    Transform* player = game.CreateGameObject("player")->GetTransform();
    VirtualCamera* follow = game.CreateGameObject("follow")->AddComponent<VirtualCamera>();
    follow->follow.Reset(player);
    follow->aim = CameraAim::None;
    // Damping makes the camera trail its target over several frames, so reaching the exact place
    // below proves that the immediate update skipped it.
    follow->damping = {1, 1, 1};
    game.Step(5);
    // The level places the player far away and updates the camera once.
    player->SetPositionAndRotation({100, 0, 50}, Quaternion::Euler(0, 180, 0));
    if (throughTheSystem)
      CameraSystem::Of(game).UpdateImmediately();
    else
      brain->ManualUpdate();
    // Behind the shoulder of a player facing -Z: shoulder to -X, the camera 2 behind at +Z.
    ExpectNear(brain->GetTransform()->GetPosition(), {99.5f, 0, 52}, 1e-4f, "snapped");
    EXPECT_TRUE(brain->GetTransform()->GetRotation() == Quaternion::Euler(0, 180, 0));
    game.Frame();
    ExpectNear(brain->GetTransform()->GetPosition(), {99.5f, 0, 52}, 1e-4f, "damping goes on from the snapped place");
  }
}

// Moves its object by a fixed step per frame, not per second, and does so in LateUpdate, which is
// the latest that game code usually moves a target.
class LateMover : public Component {
  BH_COMPONENT(LateMover, Component)
 public:
  Vector3 step{0, 0, 1};
  void LateUpdate() override { GetTransform()->Translate(step, Space::World); }
};

TEST(CameraBrainTest, SeesTargetsMovedInLateUpdateOfTheSameFrame) {
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = MakeMainCamera(game, 0.0f);
  GameObject* player = game.CreateGameObject("player");
  player->AddComponent<LateMover>();
  VirtualCamera* vcam = game.CreateGameObject("follow")->AddComponent<VirtualCamera>();
  vcam->body = CameraBody::Transposer;
  vcam->followOffset = {0, 0, -3};
  vcam->damping = Vector3::zero();
  vcam->aim = CameraAim::None;
  vcam->follow.Reset(player->GetTransform());
  // Four frames bring the player to z = 4 and the camera to 4 - 3 = 1. A brain that ran before
  // LateUpdate would still see z = 3 and stop at 0.
  game.Step(4);
  EXPECT_NEAR(player->GetTransform()->GetPosition().z, 4.0f, 1e-5f);
  ExpectNear(brain->GetTransform()->GetPosition(), {0, 0, 1}, 1e-5f);
}

TEST(CameraBrainTest, CustomBlendsPickTheBestMatchingPair) {
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = MakeMainCamera(game, 2.0f);
  VirtualCamera* normal = MakeFixedCamera(game, "Normal", {}, 10);
  VirtualCamera* aim = MakeFixedCamera(game, "Aim", {}, 10);
  VirtualCamera* rocket = MakeFixedCamera(game, "Rocket", {}, 5);
  const std::string any(CameraBrain::kAnyCamera);
  // Aim to Rocket fits two entries, any to Rocket and Aim to any, and the one naming the incoming
  // camera wins. An exact pair comes before both, and the brain's default of 2 seconds is used
  // when nothing fits.
  brain->customBlends = {
      {"Normal", "Aim", CameraBlendStyle::EaseInOut, 0.3f},
      {any, "Rocket", CameraBlendStyle::Cut, 0.0f},
      {"Aim", any, CameraBlendStyle::Linear, 0.5f},
      {any, "Aim", CameraBlendStyle::EaseIn, 0.7f},
  };
  struct Case {
    const char* name;
    VirtualCamera* from;
    VirtualCamera* to;
    CameraBlendStyle style;
    float time;
  } cases[] = {
      {"exact pair", normal, aim, CameraBlendStyle::EaseInOut, 0.3f},
      {"any to me", aim, rocket, CameraBlendStyle::Cut, 0.0f},
      {"any to me wins over me to any", rocket, aim, CameraBlendStyle::EaseIn, 0.7f},
      {"me to any", aim, normal, CameraBlendStyle::Linear, 0.5f},
      {"default otherwise", rocket, normal, CameraBlendStyle::EaseInOut, 2.0f},
      {"no outgoing camera", nullptr, normal, CameraBlendStyle::EaseInOut, 2.0f},
  };
  for (const Case& c : cases) {
    const CameraBlendDefinition d = brain->LookupBlend(c.from, c.to);
    EXPECT_EQ(d.style, c.style) << c.name;
    EXPECT_FLOAT_EQ(d.time, c.time) << c.name;
  }
  // A custom cut is applied when the rocket camera takes over.
  game.Frame();
  // Aim is live at this point, as the later of the two cameras at 10. All three stand at the same
  // place, so the blend flag is what tells a cut from a blend.
  rocket->priority = 20;
  game.Frame();
  EXPECT_EQ(brain->ActiveVirtualCamera(), rocket);
  EXPECT_FALSE(brain->IsBlending());
}

TEST(CameraBrainTest, ABlendToACameraThatIsDestroyedMovesOnToTheNextOne) {
  Game game{GameOptions{.consoleLog = false}};
  CameraBrain* brain = MakeMainCamera(game, 1.0f);
  VirtualCamera* a = MakeFixedCamera(game, "A", {0, 0, 0}, 10);
  game.Frame();
  // Created after a frame in which A was live. Had both been there from the start, B would have
  // been the first live camera and a cut.
  VirtualCamera* b = MakeFixedCamera(game, "B", {10, 0, 0}, 20);
  game.Step(10);
  ASSERT_TRUE(brain->IsBlending());
  game.Destroy(b->GetGameObject());
  game.Step(2);  // freed at the end of the first frame, replaced in the second
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  // 70 frames outlast a full 1 second blend, so the check holds however long the way back to A is
  // made.
  game.Step(70);
  EXPECT_FALSE(brain->IsBlending());
  ExpectNear(brain->GetTransform()->GetPosition(), {0, 0, 0}, 1e-5f);
}

}  // namespace
}  // namespace bh::test
