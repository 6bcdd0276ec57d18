/*
 * Decides whether the machine has a network by reading the kernel's routing tables as text. Each
 * table is split into rows and fields, and one usable default route in either is enough. A
 * forced-offline switch outranks a custom probe, which in turn replaces the table lookup.
 */
#include "platform/network/Reachability.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/core/Game.h"

namespace bh {

namespace {

constexpr uint32_t kRouteUp = 0x0001;      // RTF_UP
constexpr uint32_t kRouteReject = 0x0200;  // RTF_REJECT

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// Eight hex digits fill 32 bits, so longer text is refused. The final check rejects trailing junk:
// "00g1" stops after two of four characters. Use value only when this returns true.
bool ParseHex(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > 8) return false;
  try {
    size_t used = 0;
    value = static_cast<uint32_t>(std::stoul(text, &used, 16));
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

bool AllZeros(const std::string& text) { return !text.empty() && text.find_first_not_of('0') == std::string::npos; }

// A file that cannot be opened gives empty text, which the parsers read as no route.
std::string ReadFile(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool HasIpv4DefaultRoute(std::string_view routeTable) {
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first line is the header.
  std::istringstream in{std::string(routeTable)};
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f = Fields(line);
    uint32_t flags = 0;
    // The size test must come first, since it guards the indexing up to f[7].
    if (f.size() < 8 || f[0] == "lo" || !ParseHex(f[3], flags)) continue;
    // Destination and mask must both be zero. Flags 0003 pass; 0201 is up but rejecting, so it
    // fails.
    if (AllZeros(f[1]) && AllZeros(f[7]) && (flags & kRouteUp) && !(flags & kRouteReject)) return true;
  }
  return false;
}

bool HasIpv6DefaultRoute(std::string_view routeTable) {
  // Columns: destination, prefix length, source, prefix length, next hop, metric, use count,
  // reference count, flags, interface; no header.
  std::istringstream in{std::string(routeTable)};
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = Fields(line);
    uint32_t flags = 0;
    if (f.size() < 10 || f[9] == "lo" || !ParseHex(f[8], flags)) continue;
    if (f[0].size() == 32 && AllZeros(f[0]) && AllZeros(f[1]) && (flags & kRouteUp) && !(flags & kRouteReject))
      return true;
  }
  return false;
}

Reachability& Reachability::Of(Game& game) { return game.State<Reachability>(); }

bool Reachability::IsReachable() const {
  if (forcedOffline_) return false;
  return probe_ ? probe_() : SystemHasNetworkRoute();
}

bool Reachability::SystemHasNetworkRoute() {
  // The IPv6 table is read only when IPv4 has no default route.
  return HasIpv4DefaultRoute(ReadFile("/proc/net/route")) || HasIpv6DefaultRoute(ReadFile("/proc/net/ipv6_route"));
}

}  // namespace bh
