#pragma once
// The connection check. It holds the splash screen until the game may start: once the remote
// configuration says whether a connection is required, or as soon as a test finds one. While the
// check is required it tests the connection every few seconds of real time for the whole run;
// offline, it shows the no-internet panel and freezes game time until the connection is back.
// It survives scene changes, with its panel below it.
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace bh {

/// The remote configuration key that turns the check on.
inline constexpr const char* kInternetCheckKey = "Internet_Check";
/// The save key that records that the location permission was asked for once.
inline constexpr const char* kLocationPermissionAskedKey = "LocationPermissionAsked";

class OpenWifiSettings : public Component {
  BH_COMPONENT(OpenWifiSettings, Component)

 public:
  /// Seconds of real time between two tests [Limits: > 0].
  float checkInterval = 2.0f;
  /// Real seconds since the last test.
  float timer = 0.0f;
  Handle<GameObject> noInternet;
  bool internetCheckAllowed = true;
  bool isSplashLoaded = false;

  /// The check created last in this game, or null.
  static OpenWifiSettings* Instance(Game& game);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Offline: shows the panel and freezes game time. Online: releases the splash the first time
  /// and hides the panel (unfreezing game time) when it was shown.
  void CheckInternetConnection();
  /// Releases the splash without a connection (the check is not wanted); once per run.
  void ForceContinueGame();
  /// Asks for the location permission the first time the game runs on this save.
  void CheckAndRequestWifiPermission();
  /// The panel's button: offline, opens the system's Wi-Fi settings.
  void OnWifiPermissionGranted();
  /// Opens the system's Wi-Fi settings; a failure is logged and reported to the caller.
  bool OpenWifiSettingsActivity();

  static void DescribeFields(FieldBuilder<OpenWifiSettings>& f) {
    f("checkInterval", &OpenWifiSettings::checkInterval)("noInternet", &OpenWifiSettings::noInternet);
  }
  static void RegisterMethods(MethodTableBuilder<OpenWifiSettings>& m) {
    m.Add("OnWifiPermissionGranted", &OpenWifiSettings::OnWifiPermissionGranted);
  }

 private:
  Routine WaitForRemoteConfiguration();
  void ReleaseSplash();
  void ShowPanel(bool shown);
};

}  // namespace bh
