/*
 * Decides when the splash screen may go on and keeps testing the connection while the game runs.
 * Start launches a routine that waits for the remote configuration, while Update runs its own
 * tests on a timer, so either may release the splash first. The flag isSplashLoaded, shared by
 * both paths, limits each component to one release. The newest instance is held in the game's
 * state, filled by Awake and emptied by OnDestroy.
 */
#include "game/analytics/OpenWifiSettings.h"

#include <string>

#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/SplashScreen.h"
#include "platform/network/NetworkSettings.h"
#include "platform/network/Reachability.h"
#include "platform/remote/RemoteConfig.h"

namespace bh {

namespace {

struct OpenWifiSettingsSlot {
  Handle<OpenWifiSettings> instance;
};

}  // namespace

OpenWifiSettings* OpenWifiSettings::Instance(Game& game) { return game.State<OpenWifiSettingsSlot>().instance.Get(); }

void OpenWifiSettings::Awake() {
  Game& game = GetGame();
  game.State<OpenWifiSettingsSlot>().instance = Handle<OpenWifiSettings>(this);
  // The check goes on in every scene; only a root object can be kept.
  if (!GetTransform()->GetParent()) game.DontDestroyOnLoad(*GetGameObject());
}

void OpenWifiSettings::OnDestroy() {
  auto& slot = GetGame().State<OpenWifiSettingsSlot>();
  // A newer instance may have taken the slot in its own Awake; it must stay registered when an
  // older one goes.
  if (slot.instance.Get() == this) slot.instance = {};
}

void OpenWifiSettings::Start() { StartRoutine(WaitForRemoteConfiguration()); }

Routine OpenWifiSettings::WaitForRemoteConfiguration() {
  CheckAndRequestWifiPermission();
  RemoteConfig& remote = RemoteConfig::Of(GetGame());
  while (!remote.IsFetched()) co_await NextFrame();
  // A missing key turns the check off. Until this assignment the field's initial true lets Update
  // test, even while the fetch is under way.
  internetCheckAllowed = remote.GetBool(kInternetCheckKey, false);
  if (internetCheckAllowed) {
    CheckInternetConnection();
  } else {
    ShowPanel(false);
    // An early test by Update may have frozen time; with the check now off, no later test would
    // undo that.
    GetGame().Time().timeScale = 1.0f;
    ForceContinueGame();
  }
}

void OpenWifiSettings::Update() {
  if (!internetCheckAllowed) return;
  // Unscaled time still advances at a time scale of 0, so the check can notice the connection
  // coming back during its own freeze.
  timer += GetGame().Time().unscaledDeltaTime;
  if (timer > checkInterval) {
    timer = 0.0f;
    CheckInternetConnection();
  }
}

void OpenWifiSettings::CheckInternetConnection() {
  Game& game = GetGame();
  if (!Reachability::Of(game).IsReachable()) {
    GameObject* panel = noInternet.Get();
    // The event marks the change from hidden to shown; further failed tests with the panel up emit
    // nothing.
    if (panel && !panel->ActiveSelf()) {
      ShowPanel(true);
      Events(game).Emit(game, "no_internet_shown");
    }
    game.Time().timeScale = 0.0f;
    return;
  }
  if (!isSplashLoaded) ReleaseSplash();
  GameObject* panel = noInternet.Get();
  if (panel && panel->ActiveSelf()) {
    ShowPanel(false);
    game.Time().timeScale = 1.0f;
    Events(game).Emit(game, "no_internet_hidden");
  }
}

void OpenWifiSettings::ForceContinueGame() {
  if (!isSplashLoaded) ReleaseSplash();
}

void OpenWifiSettings::ReleaseSplash() {
  // The ads SDK starts here once it exists (only from the splash scene); then the splash goes on.
  isSplashLoaded = true;
  Game& game = GetGame();
  Events(game).Emit(game, "splash_released", {{"checked", internetCheckAllowed}});
  if (SplashScreen* splash = RoleActor<SplashScreen>(game)) splash->LoadGame();
}

void OpenWifiSettings::CheckAndRequestWifiPermission() {
  Game& game = GetGame();
  NetworkSettings& settings = NetworkSettings::Of(game);
  // Asked once on this save: a player who said no is not asked on every start.
  if (settings.LocationPermissionGranted() || game.Prefs().GetInt(kLocationPermissionAskedKey, 0) != 0) return;
  settings.RequestLocationPermission(game);
  // Recorded right after the request, whatever the player answers.
  game.Prefs().SetInt(kLocationPermissionAskedKey, 1);
}

void OpenWifiSettings::OnWifiPermissionGranted() {
  if (!Reachability::Of(GetGame()).IsReachable()) OpenWifiSettingsActivity();
}

bool OpenWifiSettings::OpenWifiSettingsActivity() {
  std::string error;
  if (NetworkSettings::Of(GetGame()).OpenWifiSettings(GetGame(), &error)) return true;
  LogWarning("cannot open the Wi-Fi settings: " + error);
  return false;
}

void OpenWifiSettings::ShowPanel(bool shown) {
  if (GameObject* panel = noInternet.Get()) panel->SetActive(shown);
}

}  // namespace bh
