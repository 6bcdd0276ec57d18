#pragma once
// Whether the internet is reachable at all, as the connection check asks. The desktop answers
// from the system's routing tables (a default route over a real interface means a network is
// there); nothing is sent. A forced-offline switch (the --offline option, a key in the window)
// lets a player try the game without a connection. Kept in the game's state.
#include <functional>
#include <string>
#include <string_view>

namespace bh {

class Game;

/// Whether /proc/net/route text holds a default route that is up (destination 0.0.0.0/0).
bool HasIpv4DefaultRoute(std::string_view routeTable);
/// Whether /proc/net/ipv6_route text holds a default route (::/0) that is up and not a reject
/// route through the loopback interface.
bool HasIpv6DefaultRoute(std::string_view routeTable);

class Reachability {
 public:
  /// The game's reachability (the system's routing tables until a probe is set).
  static Reachability& Of(Game& game);

  /// Whether the internet is reachable: never while forced offline, else what the probe says.
  bool IsReachable() const;

  bool ForcedOffline() const { return forcedOffline_; }
  void SetForcedOffline(bool offline) { forcedOffline_ = offline; }
  /// Replaces the system probe (tests, other platforms); an empty one restores it.
  void SetProbe(std::function<bool()> probe) { probe_ = std::move(probe); }

  /// The machine's answer: a default route in /proc/net/route or /proc/net/ipv6_route.
  static bool SystemHasNetworkRoute();

 private:
  bool forcedOffline_ = false;
  std::function<bool()> probe_;
};

}  // namespace bh
