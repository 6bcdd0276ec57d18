#pragma once
// The system screens the connection check sends a player to: the Wi-Fi settings and the location
// permission (which phones want before they list Wi-Fi networks). The desktop has neither: the
// settings request tells the player where to look, the permission needs no asking. Tests replace
// both. Kept in the game's state.
#include <functional>
#include <string>

namespace bh {

class Game;

class NetworkSettings {
 public:
  /// Opens the system's Wi-Fi settings: false with the reason when it cannot.
  using Opener = std::function<bool(std::string* error)>;
  static NetworkSettings& Of(Game& game);

  /// Opens the Wi-Fi settings screen (the desktop: writes where a player connects the machine).
  bool OpenWifiSettings(Game& game, std::string* error);
  /// Whether the location permission is granted. The desktop has none: it reads as not granted
  /// until asked for, and asking grants it at once.
  bool LocationPermissionGranted() const { return permissionGranted_; }
  /// Asks the player for the location permission without waiting for the answer.
  void RequestLocationPermission(Game& game);
  int PermissionRequests() const { return requests_; }

  /// For tests and other platforms.
  void SetOpener(Opener opener) { opener_ = std::move(opener); }
  /// For tests and other platforms: the current answer, and whether a request grants it.
  void SetLocationPermission(bool granted, bool grantOnRequest) {
    permissionGranted_ = granted;
    grantOnRequest_ = grantOnRequest;
  }

 private:
  Opener opener_;
  bool permissionGranted_ = false;
  bool grantOnRequest_ = true;
  int requests_ = 0;
};

}  // namespace bh
