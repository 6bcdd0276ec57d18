// The connection check on the shipped splash scene: when it lets the splash go on, and what it
// does to the panel and to game time while the machine is offline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/analytics/OpenWifiSettings.h"
#include "game/core/GameplayEvents.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/Reachability.h"
#include "platform/remote/RemoteConfig.h"
#include "platform/save/MemoryPreferenceStore.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// An event with the moment it was seen on the unscaled clock. Scaled time stands still while the
// panel freezes the game, so it could not measure when the splash is released.
struct Seen {
  std::string name;
  double realTime;
};

class OpenWifiSettingsTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  std::vector<Seen> seen;
  std::vector<std::string> warnings;
  // The probe reads this member at each call, so a test can cut or restore the connection in the
  // middle of a run.
  bool online = true;

  // Builds a session whose remote answer arrives after fetchSeconds and turns the check on or off.
  // The subscriptions, the fetch and the probe are all in place before the splash scene loads, so
  // its first test already sees them. Calling it again replaces the session but keeps the recorded
  // events.
  void Start(bool enforced, double fetchSeconds, std::unique_ptr<PreferenceStore> prefs = nullptr) {
    SessionOptions o;
    o.prefs = std::move(prefs);
    session = StartQuietSession(std::move(o));
    ASSERT_NE(session, nullptr);
    Game& g = game();
    Events(g).Subscribe([this, &g](const GameplayEvent& ev) { seen.push_back({ev.name, g.Time().unscaledTime}); });
    g.GetLog().Subscribe([this](const LogEntry& l) {
      if (l.type == LogType::Warning) warnings.push_back(l.message);
    });
    RemoteConfig::Of(g).StartFetch(enforced ? R"({"Internet_Check": true})" : R"({"Internet_Check": false})", "test",
                                   fetchSeconds);
    Reachability::Of(g).SetProbe([this] { return online; });
    session->LoadScene(0);
  }
  Game& game() { return session->GetGame(); }
  // These are real seconds: stepping goes on while the panel holds the time scale at 0.
  void Run(double seconds) { session->StepSeconds(seconds); }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Seen& s : seen) n += s.name == name;
    return n;
  }
  double FirstAt(const std::string& name) const {
    for (const Seen& s : seen)
      if (s.name == name) return s.realTime;
    // No event has a negative time, so -1 cannot be mistaken for one.
    return -1;
  }
  // The path names no scene, so the panel is also found after the splash has given way to the
  // menu. A panel that does not exist counts as not shown.
  bool PanelShown() {
    GameObject* panel = session->Find("Internet Check/No Internet");
    return panel && panel->ActiveSelf();
  }
};

struct GateCase {
  const char* name;
  bool enforced;
  bool online;
  double fetchSeconds;
  /// Real seconds at which the splash is released; -1: not within the run.
  double releasedAt;
  // This and the time scale describe the end of the run; a panel that came and went in between
  // does not show here.
  bool panelShown;
  float timeScale;
};

class ConnectionGateTest : public OpenWifiSettingsTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(ConnectionGateTest, TheSplashIsReleasedOnceWhenTheCheckAllowsIt) {
  const GateCase& c = GetParam();
  // Set before Start, because the probe may be asked as soon as the splash runs.
  online = c.online;
  Start(c.enforced, c.fetchSeconds);
  // The run outlasts the remote answer by 1.5 s. With a fetch of 10 s it lasts 11.5 s, so a
  // release at 2 s is followed by more tests and by the answer itself, and the count of one below
  // shows that none of them releases the splash again.
  Run(c.fetchSeconds + 1.5);
  if (c.releasedAt < 0) {
    EXPECT_EQ(Count("splash_released"), 0);
    EXPECT_EQ(Count("splash_loading"), 0) << "the splash bar waits";
  } else {
    EXPECT_EQ(Count("splash_released"), 1);
    // Two frames at 60 per second, about 0.033 s, allow for events falling on frame boundaries.
    EXPECT_NEAR(FirstAt("splash_released"), c.releasedAt, 2.0 / 60);
    EXPECT_EQ(Count("splash_loading"), 1) << "the release starts the splash bar";
  }
  EXPECT_EQ(PanelShown(), c.panelShown);
  EXPECT_FLOAT_EQ(game().Time().timeScale, c.timeScale);
}

INSTANTIATE_TEST_SUITE_P(Gates, ConnectionGateTest,
                         ::testing::Values(
                             // Not enforced: the remote answer releases the start, online or not.
                             GateCase{"NotEnforcedOnline", false, true, 0.5, 0.5, false, 1.0f},
                             GateCase{"NotEnforcedOffline", false, false, 0.5, 0.5, false, 1.0f},
                             // Enforced: the routine's first test releases it; offline, the panel freezes the game.
                             GateCase{"EnforcedOnline", true, true, 0.5, 0.5, false, 1.0f},
                             GateCase{"EnforcedOffline", true, false, 0.5, -1, true, 0.0f},
                             // A slow remote: the periodic test (after 2 s) already releases the start.
                             GateCase{"SlowRemoteOnline", true, true, 10.0, 2.0, false, 1.0f},
                             // A slow remote that then turns the check off: the early test showed the panel, the
                             // answer hides it, unfreezes the game and releases the start.
                             GateCase{"SlowRemoteOfflineNotEnforced", false, false, 10.0, 10.0, false, 1.0f}),
                         [](const ::testing::TestParamInfo<GateCase>& p) { return std::string(p.param.name); });

TEST_F(OpenWifiSettingsTest, OfflineAtStartHoldsTheSplashUntilTheConnectionComesBack) {
  online = false;
  Start(true, 0.5);
  // Long enough for several periodic tests, so the single no_internet_shown below proves that
  // later tests leave the open panel alone.
  Run(5.0);
  ASSERT_TRUE(PanelShown());
  EXPECT_FLOAT_EQ(game().Time().timeScale, 0.0f);
  EXPECT_EQ(Count("no_internet_shown"), 1) << "shown once, not again at each test";
  online = true;
  const double backAt = game().Time().unscaledTime;
  // Slightly more than the 2 s between tests, so one of them falls in this span wherever the
  // period stood when the connection came back.
  Run(2.1);
  EXPECT_FALSE(PanelShown());
  EXPECT_FLOAT_EQ(game().Time().timeScale, 1.0f);
  ASSERT_EQ(Count("splash_released"), 1);
  EXPECT_LE(FirstAt("splash_released") - backAt, 2.0 + 2.0 / 60) << "the next test, within 2 s";
  // Gives the splash bar time to finish and load the menu, with at least one more successful test
  // on the way.
  Run(3.0);
  EXPECT_EQ(Count("splash_released"), 1) << "released once per run";
  EXPECT_NE(session->Find("Menu:Menu"), nullptr) << "the menu loaded after the splash bar";
}

TEST_F(OpenWifiSettingsTest, ALostConnectionLaterFreezesTheGameInAnyScene) {
  Start(true, 0.5);
  Run(3.0);
  ASSERT_EQ(Count("splash_released"), 1);
  ASSERT_NE(session->Find("Menu:Menu"), nullptr) << "the splash went on to the menu";
  // The pause and slow-motion scales of other parts are left alone while the connection holds.
  game().Time().timeScale = 0.3f;
  // Spans at least two periodic tests. If a successful test set the time scale back to 1 each
  // time, the 0.3 would be lost here.
  Run(4.5);
  EXPECT_FLOAT_EQ(game().Time().timeScale, 0.3f);
  online = false;
  // Stepping frame by frame from here measures the delay to within one frame, and the 3 s limit
  // ends the loop if the panel never appears.
  const double lostAt = game().Time().unscaledTime;
  while (!PanelShown() && game().Time().unscaledTime - lostAt < 3.0) session->StepFrames(1);
  EXPECT_TRUE(PanelShown()) << "the panel came with the check into the menu";
  EXPECT_LE(game().Time().unscaledTime - lostAt, 2.0 + 2.0 / 60);
  EXPECT_FLOAT_EQ(game().Time().timeScale, 0.0f);
}

TEST_F(OpenWifiSettingsTest, TheWifiButtonOpensTheSettingsOnlyWhileOffline) {
  Start(true, 0.5);
  Run(1.0);
  int opened = 0;
  bool opens = true;
  NetworkSettings::Of(game()).SetOpener([&](std::string* error) {
    ++opened;
    // The caller may pass no error string, so the pointer is checked before it is written.
    if (!opens && error) *error = "no settings screen here";
    return opens;
  });
  OpenWifiSettings* check = OpenWifiSettings::Instance(game());
  ASSERT_NE(check, nullptr);
  check->OnWifiPermissionGranted();
  EXPECT_EQ(opened, 0) << "online: nothing to open";
  online = false;
  // No frame runs between the change of online and this call, so the check has to ask the probe at
  // once instead of relying on its last periodic result.
  check->OnWifiPermissionGranted();
  EXPECT_EQ(opened, 1);
  opens = false;
  // The same failure is checked twice: as the return value here, and as a warning that carries the
  // opener's error text.
  EXPECT_FALSE(check->OpenWifiSettingsActivity()) << "a failure reaches the caller";
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.back().find("no settings screen here"), std::string::npos) << warnings.back();
}

TEST_F(OpenWifiSettingsTest, TheLocationPermissionIsAskedForOnceOnASave) {
  struct Case {
    bool granted;
    bool askedBefore;
    int requests;
  };
  for (const Case& c : {Case{false, false, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
    auto prefs = std::make_unique<MemoryPreferenceStore>();
    if (c.askedBefore) prefs->SetInt(kLocationPermissionAskedKey, 1);
    // Ownership moves into the session with Start, so this plain pointer is kept to read the store
    // afterwards. It is good only for this round, since the next Start replaces the session.
    PreferenceStore* store = prefs.get();
    seen.clear();
    Start(false, 0.5, std::move(prefs));
    // Has to come before the first frames run, because that is when the splash decides whether to
    // ask.
    NetworkSettings::Of(game()).SetLocationPermission(c.granted, false);
    Run(0.2);
    EXPECT_EQ(NetworkSettings::Of(game()).PermissionRequests(), c.requests)
        << "granted " << c.granted << ", asked before " << c.askedBefore;
    // The condition groups as (requests > 0 || askedBefore) ? 1 : 0. The three cases give 1, 1 and
    // 0: a permission already granted leaves no mark in the save.
    EXPECT_EQ(store->GetInt(kLocationPermissionAskedKey, 0), c.requests > 0 || c.askedBefore ? 1 : 0);
  }
}

}  // namespace
}  // namespace bh::test
