/*
 * Checks how a CutscenePlayer moves cameras, shows and hides objects, fires signals and reports
 * its end. Showing the player's object starts playback, frames advance its time, and Stop, hiding
 * the object or running out ends it and calls the stopped listeners. Tests therefore fill in a
 * hidden cutscene first and show it last, because the first keys and any signal at 0 take effect
 * at once. At 60 frames a second a step of 30 is half a second of cutscene time, unless the time
 * scale says otherwise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera/CameraTestSupport.h"
#include "platform/camera/CutscenePlayer.h"

namespace bh::test {
namespace {

// The rotation is given as Euler angles in degrees, so {0, 90, 0} is a quarter turn of yaw.
CutsceneKey Key(float time, Vector3 position, Vector3 rotation = {}, float fieldOfView = 60.0f) {
  CutsceneKey k;
  k.time = time;
  k.position = position;
  k.rotation = rotation;
  k.fieldOfView = fieldOfView;
  return k;
}

/// Takes a signal's call and remembers when it came and with what.
class SignalTarget : public Component {
  BH_COMPONENT(SignalTarget, Component)
 public:
  std::vector<std::pair<double, float>> marks;
  // Signals find their method by this name. Without the entry "Mark" would be as unknown as the
  // "Explode" of the warning test.
  static void RegisterMethods(MethodTableBuilder<SignalTarget>& m) { m.Add("Mark", &SignalTarget::Mark); }
  void Mark(float value) { marks.emplace_back(GetGame().Time().time, value); }
};

class CutsceneTest : public ::testing::Test {
 protected:
  // A hidden cutscene object whose player is filled in before it is first shown.
  CutscenePlayer* MakeCutscene(float length = 1.0f) {
    // Each call replaces the fixture's object and camera pointers, so a test that loops has to
    // finish with one cutscene before it makes the next.
    cutsceneObject = game.CreateGameObject("Cutscene");
    // Hidden before the player is added, so that playback cannot start while the track is still
    // missing.
    cutsceneObject->SetActive(false);
    // Being a child, the camera is shown and hidden with the cutscene. The parent stays at the
    // origin, so the local keys can be compared with world positions.
    cutsceneCamera = game.CreateGameObject("CutsceneCamera", cutsceneObject->GetTransform())->AddComponent<Camera>();
    auto* player = cutsceneObject->AddComponent<CutscenePlayer>();
    CutsceneTrack track;
    track.target.Reset(cutsceneCamera->GetTransform());
    track.keys = {Key(0, {0, 0, 0}), Key(length, {10, 0, 0})};
    player->cameraTracks.push_back(track);
    return player;
  }
  // The count belongs to the fixture and not to the player, so loops set it back to 0 before each
  // new cutscene.
  void Subscribe(CutscenePlayer* player) {
    player->SubscribeStopped([this](CutscenePlayer&) { ++stops; });
  }
  Vector3 CameraPosition() const { return cutsceneCamera->GetTransform()->GetPosition(); }

  Game game{GameOptions{.consoleLog = false}};
  GameObject* cutsceneObject = nullptr;
  Camera* cutsceneCamera = nullptr;
  int stops = 0;
};

TEST_F(CutsceneTest, CameraTrackIsHalfWayAtTheMidpointOfItsKeys) {
  CutscenePlayer* player = MakeCutscene();
  CutsceneTrack& track = player->cameraTracks[0];
  track.animateFieldOfView = true;
  // Replaces the keys from MakeCutscene while the object is still hidden; showing it then applies
  // the key at 0.
  track.keys = {Key(0, {0, 0, 0}, {0, 0, 0}, 40), Key(2, {10, 4, 0}, {0, 90, 0}, 80)};
  cutsceneObject->SetActive(true);  // showing it plays it
  EXPECT_EQ(player->GetState(), PlayState::Playing);
  ExpectNear(CameraPosition(), {0, 0, 0}, 1e-6f, "the first key is applied at once");
  // 60 frames are 1 second of the 2 between the keys, so each value is the average of its two
  // ends: x 5, y 2, yaw 45 and a 60 degree view.
  game.Step(60);
  EXPECT_NEAR(player->GetTime(), 1.0, 1e-4);
  ExpectNear(CameraPosition(), {5, 2, 0}, 1e-3f, "half way");
  // Measures the angle between the actual and expected rotations, which avoids comparing
  // components that can differ for the same rotation.
  EXPECT_NEAR(Quaternion::Angle(cutsceneCamera->GetTransform()->GetRotation(), Quaternion::Euler(0, 45, 0)), 0.0f,
              0.05f);
  EXPECT_NEAR(cutsceneCamera->fieldOfView, 60.0f, 0.01f);
  EXPECT_DOUBLE_EQ(player->GetDuration(), 2.0);
}

// With two keys the smooth curve is ease in-out: a quarter of the way gives 3 * 0.0625 - 2 *
// 0.015625 = 0.15625, so 1.5625 of 10 where linear gives 2.5. Where two keys share a time the
// later one wins, and their empty span must not lead to a division by zero.
TEST(CutsceneTrackTest, InterpolatesBetweenKeysLinearlyOrSmoothly) {
  struct Case {
    const char* name;
    CutsceneInterpolation interpolation;
    std::vector<float> times;
    std::vector<float> values;
    float at;
    float expected;
  } cases[] = {
      {"linear quarter", CutsceneInterpolation::Linear, {0, 2}, {0, 10}, 0.5f, 2.5f},
      {"smooth eases out of the first key", CutsceneInterpolation::Smooth, {0, 2}, {0, 10}, 0.5f, 1.5625f},
      {"smooth middle of two keys", CutsceneInterpolation::Smooth, {0, 2}, {0, 10}, 1.0f, 5.0f},
      {"smooth passes through inner keys", CutsceneInterpolation::Smooth, {0, 1, 3}, {0, 10, 0}, 1.0f, 10.0f},
      {"before the first key holds it", CutsceneInterpolation::Linear, {1, 2}, {3, 5}, 0.0f, 3.0f},
      {"after the last key holds it", CutsceneInterpolation::Smooth, {1, 2}, {3, 5}, 9.0f, 5.0f},
      {"keys at the same time jump", CutsceneInterpolation::Linear, {0, 1, 1, 2}, {0, 0, 8, 8}, 1.0f, 8.0f},
      {"a single key is constant", CutsceneInterpolation::Smooth, {4}, {7}, 1.0f, 7.0f},
  };
  for (const Case& c : cases) {
    CutsceneTrack track;
    track.interpolation = c.interpolation;
    for (size_t i = 0; i < c.times.size(); ++i) track.keys.push_back(Key(c.times[i], {c.values[i], 0, 0}));
    EXPECT_NEAR(track.Evaluate(c.at).position.x, c.expected, 1e-4f) << c.name;
  }
}

TEST(CutsceneTrackTest, SmoothPathHasNoKinkAtInnerKeys) {
  CutsceneTrack track;
  track.interpolation = CutsceneInterpolation::Smooth;
  // The spans are 1 and 2 seconds, and x moves at 4 units a second and then stands still. Joined
  // by straight lines, the path would have a sharp kink at the middle key.
  track.keys = {Key(0, {0, 0, 0}, {0, 0, 0}), Key(1, {4, 2, 0}, {0, 30, 0}), Key(3, {4, 6, 8}, {0, 90, 0})};
  const float h = 1e-3f;
  for (int axis = 0; axis < 3; ++axis) {
    // Estimates the speed just before and just after the key at 1 s from steps of a millisecond; a
    // path without a kink gives nearly the same figure on both sides.
    const float left = (track.Evaluate(1.0f).position[axis] - track.Evaluate(1.0f - h).position[axis]) / h;
    const float right = (track.Evaluate(1.0f + h).position[axis] - track.Evaluate(1.0f).position[axis]) / h;
    EXPECT_NEAR(left, right, 0.05f) << "axis " << axis;
  }
  const float yawLeft = track.Evaluate(1.0f - h).rotation.EulerAngles().y;
  const float yawRight = track.Evaluate(1.0f + h).rotation.EulerAngles().y;
  // The yaw covers 30 degrees in 1 second and then 60 in 2, the same speed, so a step to either
  // side of the key must be the same distance from 30.
  EXPECT_NEAR(30.0f - yawLeft, yawRight - 30.0f, 0.01f) << "the turn goes on at the same speed";
}

TEST_F(CutsceneTest, StopNotificationFiresOnceWhenTheEndIsReached) {
  CutscenePlayer* player = MakeCutscene(1.0f);
  Subscribe(player);
  cutsceneObject->SetActive(true);
  // 59 frames are 0.983 s, one frame short of the end, so a notice sent early would be caught
  // here.
  game.Step(59);
  EXPECT_EQ(stops, 0);
  EXPECT_TRUE(player->IsPlaying());
  game.Step(30);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(player->GetState(), PlayState::Stopped);
  EXPECT_DOUBLE_EQ(player->GetTime(), 0.0) << "wrap mode None rewinds";
  // The rewind resets the player's time but does not pose the camera again, so it stays at the
  // last key.
  ExpectNear(CameraPosition(), {10, 0, 0}, 1e-5f, "the last key was applied on the way out");

  // What the level does after it: hide the cutscene; stopping a stopped cutscene says nothing.
  player->Stop();
  cutsceneObject->SetActive(false);
  game.Step(10);
  EXPECT_EQ(stops, 1);

  // Shown again, it plays again and says so once more at its end.
  cutsceneObject->SetActive(true);
  EXPECT_TRUE(player->IsPlaying());
  game.Step(70);
  EXPECT_EQ(stops, 2);
}

TEST_F(CutsceneTest, StoppingOrHidingAPlayingCutsceneNotifiesOnce) {
  struct Case {
    const char* name;
    bool hide;
  } cases[] = {{"Stop()", false}, {"hiding its object", true}};
  for (const Case& c : cases) {
    // The second case uses the same counter and would otherwise start from 1.
    stops = 0;
    CutscenePlayer* player = MakeCutscene(5.0f);
    Subscribe(player);
    cutsceneObject->SetActive(true);
    game.Step(30);
    if (c.hide)
      cutsceneObject->SetActive(false);
    else
      player->Stop();
    EXPECT_EQ(stops, 1) << c.name;
    EXPECT_EQ(player->GetState(), PlayState::Stopped) << c.name;
    player->Stop();
    // 400 frames are over 6 seconds, longer than the 5 second cutscene, so a player that was still
    // running would reach its end and give a second notice.
    game.Step(400);
    EXPECT_EQ(stops, 1) << c.name << ": no second notice";
  }
}

TEST_F(CutsceneTest, UnsubscribedListenersAreNotCalled) {
  CutscenePlayer* player = MakeCutscene(1.0f);
  std::vector<std::string> calls;
  auto first = player->SubscribeStopped([&](CutscenePlayer&) { calls.push_back("first"); });
  player->SubscribeStopped([&](CutscenePlayer&) { calls.push_back("second"); });
  // Declared before the listener that captures it by reference. The id is filled in when
  // SubscribeStopped returns, well before the first stop reads it.
  CutscenePlayer::SubscriptionId once = 0;
  // This listener removes itself while the player is still going through its listeners, which must
  // neither skip nor repeat another one.
  once = player->SubscribeStopped([&](CutscenePlayer& p) {
    calls.push_back("once");
    p.UnsubscribeStopped(once);  // the level's handler detaches itself
  });
  player->UnsubscribeStopped(first);
  player->UnsubscribeStopped(12345);  // unknown ids are ignored
  cutsceneObject->SetActive(true);
  game.Step(70);
  // Order of subscription is order of calling, and the listener removed beforehand is missing.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "once"}));
  player->Play();
  player->Stop();
  // The list has grown by one entry: the second stop reached just the listener that is still
  // subscribed.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "once", "second"}));
  EXPECT_EQ(player->StoppedSubscriberCount(), 1u);
}

TEST_F(CutsceneTest, TimeScaleZeroHoldsTheCutsceneUnlessItRunsOnRealTime) {
  struct Case {
    CutsceneTimeUpdate mode;
    bool advancesWhilePaused;
  } cases[] = {{CutsceneTimeUpdate::GameTime, false}, {CutsceneTimeUpdate::UnscaledGameTime, true}};
  for (const Case& c : cases) {
    CutscenePlayer* player = MakeCutscene(2.0f);
    player->timeUpdateMode = c.mode;
    cutsceneObject->SetActive(true);
    game.Step(30);
    const double before = player->GetTime();
    // The pose is kept as well as the time, so a held cutscene must not move its camera either.
    const Vector3 posed = CameraPosition();
    game.Time().timeScale = 0.0f;
    game.Step(30);
    if (c.advancesWhilePaused) {
      // Thirty frames add their full half second here, since this mode does not look at the time
      // scale.
      EXPECT_NEAR(player->GetTime(), before + 0.5, 1e-4);
    } else {
      EXPECT_DOUBLE_EQ(player->GetTime(), before);
      ExpectNear(CameraPosition(), posed, 0.0f, "pose held");
      EXPECT_TRUE(player->IsPlaying()) << "paused by the clock, not stopped";
    }
    game.Time().timeScale = 1.0f;
    game.Step(15);
    // After 15 more frames at normal speed the real-time player is 0.5 + 0.25 s ahead, the other
    // just the 0.25 s since the clock ran again.
    EXPECT_NEAR(player->GetTime(), before + (c.advancesWhilePaused ? 0.75 : 0.25), 1e-4);
    // The game outlives the pass, so this cutscene is put away before the next one is built in the
    // same world.
    cutsceneObject->SetActive(false);
  }
}

TEST_F(CutsceneTest, PauseHoldsTheTimeAndPlayOrResumeContinues) {
  CutscenePlayer* player = MakeCutscene(2.0f);
  Subscribe(player);
  cutsceneObject->SetActive(true);
  game.Step(30);
  player->Pause();
  EXPECT_EQ(player->GetState(), PlayState::Paused);
  const double at = player->GetTime();
  // Half a second in which the time must stand still, though the game clock itself keeps running.
  game.Step(30);
  EXPECT_DOUBLE_EQ(player->GetTime(), at);
  player->Resume();
  game.Step(30);
  EXPECT_NEAR(player->GetTime(), at + 0.5, 1e-4);
  player->Pause();
  player->Play();
  EXPECT_NEAR(player->GetTime(), at + 0.5, 1e-4) << "Play after Pause resumes, it does not rewind";
  // Pausing and resuming are not stops, so the listeners hear nothing.
  EXPECT_EQ(stops, 0);
}

// Each case runs 90 frames, 1.5 s of a 1 s cutscene. Hold stays at 1.0, None goes back to 0, and
// Loop wraps to 0.5, where the camera is half way at x = 5.
TEST_F(CutsceneTest, WrapModeDecidesWhatTheEndLeaves) {
  struct Case {
    const char* name;
    CutsceneWrapMode mode;
    PlayState state;
    double time;
    float cameraX;
    bool propActive;
    int stops;
  } cases[] = {
      {"hold keeps the last frame", CutsceneWrapMode::Hold, PlayState::Stopped, 1.0, 10.0f, true, 1},
      {"none rewinds and reverts", CutsceneWrapMode::None, PlayState::Stopped, 0.0, 10.0f, false, 1},
      {"loop goes round again", CutsceneWrapMode::Loop, PlayState::Playing, 0.5, 5.0f, true, 0},
  };
  for (const Case& c : cases) {
    stops = 0;
    CutscenePlayer* player = MakeCutscene(1.0f);
    player->wrapMode = c.mode;
    // A prop hidden before the cutscene and shown by it from 0.25 s on.
    GameObject* prop = game.CreateGameObject("prop");
    // Hidden beforehand so that reverting can be told apart from staying shown. None puts the prop
    // back to hidden, Hold leaves it as the last frame had it, and Loop at 0.5 s is past the key
    // at 0.25.
    prop->SetActive(false);
    CutsceneActivationTrack activation;
    activation.target.Reset(prop);
    activation.keys = {{0.25f, true}};
    player->activationTracks.push_back(activation);
    Subscribe(player);
    cutsceneObject->SetActive(true);
    game.Step(90);
    EXPECT_EQ(player->GetState(), c.state) << c.name;
    EXPECT_NEAR(player->GetTime(), c.time, 1e-3) << c.name;
    EXPECT_NEAR(CameraPosition().x, c.cameraX, 0.02f) << c.name;
    EXPECT_EQ(prop->ActiveSelf(), c.propActive) << c.name;
    EXPECT_EQ(stops, c.stops) << c.name;
    // Done after the checks, because hiding a looping cutscene stops it and would raise the count
    // that is expected to be 0.
    cutsceneObject->SetActive(false);
  }
}

TEST_F(CutsceneTest, ActivationTracksShowAndHideAtTheirKeys) {
  CutscenePlayer* player = MakeCutscene(2.0f);
  GameObject* prop = game.CreateGameObject("prop");
  CutsceneActivationTrack activation;
  activation.target.Reset(prop);
  activation.keys = {{1.0f, true}, {0.5f, false}};  // out of order on purpose: sorted before playing
  // The prop was shown before the cutscene, so going back to that state would leave it visible;
  // hidden at the end can only come from this setting.
  activation.postPlayback = CutscenePostPlayback::Inactive;
  player->activationTracks.push_back(activation);
  cutsceneObject->SetActive(true);
  std::vector<bool> seen;
  for (int i = 0; i < 4; ++i) {
    seen.push_back(prop->ActiveSelf());
    game.Step(27);  // seen at 0, 0.45, 0.9 and 1.35 s
  }
  // Before its first key, at 0.5 s, the track leaves the prop as it was, so the first two samples
  // are true. At 0.9 s the hiding key applies, and at 1.35 s the showing one.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, true}));
  EXPECT_TRUE(prop->ActiveSelf()) << "shown from 1 s";
  // The loop has run 108 frames, 1.8 s; 60 more go past the end at 2 s.
  game.Step(60);
  EXPECT_FALSE(prop->ActiveSelf()) << "post-playback: hidden";
}

TEST_F(CutsceneTest, SignalsCallTheirMethodsOnceWhenPlaybackPassesThem) {
  CutscenePlayer* player = MakeCutscene(1.0f);
  auto* target = game.CreateGameObject("barrel")->AddComponent<SignalTarget>();
  auto signal = [&](float time, float value) {
    CutsceneSignal s;
    s.time = time;
    EventCall call;
    call.target.Reset(target->GetGameObject());
    call.method = "Mark";
    // Names the kind of argument to pass, so the call hands over floatValue.
    call.argument = "float";
    call.floatValue = value;
    s.reaction.calls.push_back(call);
    return s;
  };
  // Listed out of order, yet they are expected in order of time: value 1 at 0 s, 2 at 0.5 s and 3
  // at 1 s.
  player->signals = {signal(0.5f, 2.0f), signal(0.0f, 1.0f), signal(1.0f, 3.0f)};
  player->wrapMode = CutsceneWrapMode::Loop;
  cutsceneObject->SetActive(true);
  ASSERT_EQ(target->marks.size(), 1u) << "a signal at 0 fires as playback starts";
  game.Step(30);
  ASSERT_EQ(target->marks.size(), 2u);
  EXPECT_FLOAT_EQ(target->marks[1].second, 2.0f);
  EXPECT_NEAR(target->marks[1].first, 0.5, 1e-3);
  // 61 frames reach 1.017 s. In that one step the end of the round has to fire before the start of
  // the next, so value 3 is recorded ahead of 1.
  game.Step(31);  // past the end: 1 s fires, then 0 of the next round
  ASSERT_EQ(target->marks.size(), 4u);
  EXPECT_FLOAT_EQ(target->marks[2].second, 3.0f);
  EXPECT_FLOAT_EQ(target->marks[3].second, 1.0f);
  // Pausing and playing again does not count as a new start, so the signal at 0 must not fire once
  // more.
  player->Pause();
  player->Play();
  EXPECT_EQ(target->marks.size(), 4u) << "resuming does not fire the signals at the current time again";
}

TEST(CutsceneWarningsTest, ASignalToAnUnknownMethodIsReportedWhenTheCutsceneWakes) {
  Game game{GameOptions{.consoleLog = false}};
  std::vector<std::string> warnings;
  game.GetLog().Subscribe([&](const LogEntry& e) {
    // Keeps warnings alone, so other log entries do not disturb the counts.
    if (e.type == LogType::Warning) warnings.push_back(e.message);
  });
  GameObject* go = game.CreateGameObject("Intro");
  go->SetActive(false);
  auto* player = go->AddComponent<CutscenePlayer>();
  GameObject* barrel = game.CreateGameObject("barrel");
  barrel->AddComponent<SignalTarget>();
  CutsceneSignal s;
  s.time = 0.2f;
  EventCall known, unknown;
  known.target.Reset(barrel);
  known.method = "Mark";
  unknown.target.Reset(barrel);
  unknown.method = "Explode";
  // A good and a bad call share one signal, so a single warning also shows that the good one was
  // not reported.
  s.reaction.calls = {known, unknown};
  player->signals.push_back(s);
  go->SetActive(true);
  // No frame has run and the signal is due at 0.2 s, so the warning comes from a check made as the
  // cutscene wakes.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Explode"), std::string::npos);
  EXPECT_NE(warnings[0].find("barrel"), std::string::npos);
  // Half a second goes past the signal at 0.2 s, so the unknown call does come up during playback.
  game.Step(30);
  EXPECT_EQ(warnings.size(), 1u) << "reported once, not every time it fires";
}

TEST_F(CutsceneTest, PlayOnAHiddenCutsceneIsRefusedWithAWarning) {
  std::vector<std::string> warnings;
  game.GetLog().Subscribe([&](const LogEntry& e) {
    if (e.type == LogType::Warning) warnings.push_back(e.message);
  });
  CutscenePlayer* player = MakeCutscene();
  // MakeCutscene leaves the object hidden, so the call has to leave the state alone and say so in
  // the log.
  player->Play();
  EXPECT_EQ(player->GetState(), PlayState::Stopped);
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(CutsceneTest, ACutsceneCameraTrackDrivesAVirtualCameraThatTheBrainBlendsTo) {
  // The usual set-up: the cutscene carries a virtual camera above the gameplay ones; showing
  // the cutscene makes it live and its track moves it.
  CameraBrain* brain = MakeMainCamera(game, 0.0f);
  MakeFixedCamera(game, "gameplay", {0, 5, -5}, 10);
  CutscenePlayer* player = MakeCutscene(2.0f);
  auto* vcamObject = game.CreateGameObject("CutsceneVcam", cutsceneObject->GetTransform());
  auto* vcam = vcamObject->AddComponent<VirtualCamera>();
  // Higher than the gameplay camera's 10, but without effect while the cutscene is hidden, since
  // the virtual camera is its child.
  vcam->priority = 30;
  // Points the track at the virtual camera instead of the plain one. The brain stays the one that
  // moves the main camera, and the animated field of view has to land in the virtual camera's lens
  // to be seen.
  player->cameraTracks[0].target.Reset(vcamObject->GetTransform());
  player->cameraTracks[0].animateFieldOfView = true;
  player->cameraTracks[0].keys = {Key(0, {0, 0, 0}, {}, 30), Key(2, {20, 0, 0}, {}, 50)};
  game.Frame();
  ExpectNear(brain->GetTransform()->GetPosition(), {0, 5, -5}, 1e-5f);
  cutsceneObject->SetActive(true);
  // One second of two: x is 10 and the view 40 degrees. The brain's blend time is 0, so its pose
  // matches the track with no blend mixed in.
  game.Step(60);
  EXPECT_EQ(brain->ActiveVirtualCamera(), vcam);
  ExpectNear(brain->GetTransform()->GetPosition(), {10, 0, 0}, 0.01f);
  EXPECT_NEAR(brain->OutputCamera()->fieldOfView, 40.0f, 0.02f);
  // Hiding the cutscene takes its camera out of the running, and the next frame cuts back to the
  // gameplay view.
  cutsceneObject->SetActive(false);
  game.Frame();
  ExpectNear(brain->GetTransform()->GetPosition(), {0, 5, -5}, 1e-5f);
}

}  // namespace
}  // namespace bh::test

namespace bh::test {
namespace {

TEST(CutsceneSpawnTest, ASpawnedCutsceneDrivesItsOwnCopiesAndHasNoListeners) {
  Game game{GameOptions{.consoleLog = false}};
  // Built in the template scene, where it serves as a pattern to copy. The prefab is not hidden,
  // yet it must not play there itself.
  GameObject* prefab = game.CreateGameObjectForBuild("IntroPrefab", nullptr, &game.TemplateScene());
  GameObject* rigCamera = game.CreateGameObjectForBuild("Rig", prefab->GetTransform(), &game.TemplateScene());
  GameObject* flare = game.CreateGameObjectForBuild("Flare", prefab->GetTransform(), &game.TemplateScene());
  auto* player = prefab->AddComponent<CutscenePlayer>();
  CutsceneTrack track;
  track.target.Reset(rigCamera->GetTransform());
  track.keys = {Key(0, {0, 0, 0}), Key(1, {0, 8, 0})};
  player->cameraTracks.push_back(track);
  CutsceneActivationTrack activation;
  activation.target.Reset(flare);
  activation.keys = {{0.5f, false}};
  player->activationTracks.push_back(activation);
  int templateStops = 0;
  player->SubscribeStopped([&](CutscenePlayer&) { ++templateStops; });

  // The copy's tracks must point at the copy's own children. If they kept the template's targets,
  // playing the copy would move the template's rig and hide its flare.
  GameObject* copy = game.Instantiate(*prefab, {100, 0, 0}, Quaternion::identity());
  auto* copyPlayer = copy->GetComponent<CutscenePlayer>();
  Transform* copyRig = copy->GetTransform()->Find("Rig");
  ASSERT_NE(copyRig, nullptr);
  EXPECT_EQ(copyPlayer->cameraTracks[0].target.Get(), copyRig);
  EXPECT_EQ(copyPlayer->activationTracks[0].target.Get(), copy->GetTransform()->Find("Flare")->GetGameObject());
  EXPECT_EQ(copyPlayer->StoppedSubscriberCount(), 0u);
  EXPECT_TRUE(copyPlayer->IsPlaying()) << "spawned shown, it plays on awake";
  game.Step(30);
  // Local keys: the rig moves relative to the spawned cutscene, the template's rig stays.
  ExpectNear(copyRig->GetPosition(), {100, 4, 0}, 0.01f, "the copy's rig");
  ExpectNear(rigCamera->GetTransform()->GetPosition(), {0, 0, 0}, 1e-6f, "the template's rig");
  EXPECT_FALSE(copy->GetTransform()->Find("Flare")->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(flare->ActiveSelf());
  // 70 frames in all go past the copy's end at 1 s. Had the listener been copied along with the
  // component, this stop would have raised templateStops to 1.
  game.Step(40);
  EXPECT_EQ(templateStops, 0);
}

}  // namespace
}  // namespace bh::test
