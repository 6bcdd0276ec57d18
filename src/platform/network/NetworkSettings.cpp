#include "platform/network/NetworkSettings.h"

#include "platform/core/Game.h"

namespace bh {

NetworkSettings& NetworkSettings::Of(Game& game) { return game.State<NetworkSettings>(); }

bool NetworkSettings::OpenWifiSettings(Game& game, std::string* error) {
  if (opener_) return opener_(error);
  // Nothing is started on the desktop: the player is told where the setting lives.
  game.GetLog().Warning(
      "no internet: connect this computer to a network (your system's network or Wi-Fi settings); the game goes on "
      "by itself once it is online");
  return true;
}

void NetworkSettings::RequestLocationPermission(Game& game) {
  ++requests_;
  if (grantOnRequest_) permissionGranted_ = true;
  game.GetLog().Info(grantOnRequest_ ? "location permission: this system has none to ask for"
                                     : "location permission requested");
}

}  // namespace bh
