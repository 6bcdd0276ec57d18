/*
 * Turns saved routing tables into an online or offline answer and checks it, then checks the
 * switch that forces a game offline. Fixture loads a table as text, and RouteTableTest passes it
 * to the IPv4 or IPv6 parser picked by the case's flag; hand-written rows cover input that does
 * not parse. The last test needs no table: it plugs a counting probe into a game's Reachability to
 * see when the system is asked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/Game.h"
#include "platform/network/Reachability.h"

namespace bh::test {
namespace {

// A missing or empty file is reported here, since its empty text would read as offline and quietly
// satisfy the cases that expect that.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/routes/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty()) << name;
  return text.str();
}

struct RouteCase {
  const char* file;
  bool ipv6;
  bool online;
};

class RouteTableTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTableTest, ADefaultRouteThatIsUpOverARealInterfaceMeansOnline) {
  const RouteCase& c = GetParam();
  const std::string table = Fixture(c.file);
  EXPECT_EQ(c.ipv6 ? HasIpv6DefaultRoute(table) : HasIpv4DefaultRoute(table), c.online) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteTableTest,
                         ::testing::Values(RouteCase{"ipv4-default.route", false, true},
                                           // Only the local network's own route: no way out.
                                           RouteCase{"ipv4-local-only.route", false, false},
                                           // A default route whose interface is down (flags without RTF_UP).
                                           RouteCase{"ipv4-default-down.route", false, false},
                                           RouteCase{"ipv4-empty.route", false, false},
                                           RouteCase{"ipv6-default.route", true, true},
                                           // The kernel's "unreachable" default through the loopback is no connection.
                                           RouteCase{"ipv6-loopback-reject.route", true, false}),
                         [](const ::testing::TestParamInfo<RouteCase>& p) {
                           // GoogleTest accepts no dots or dashes in test names, so
                           // ipv4-default.route becomes ipv4_default_route.
                           std::string name = p.param.file;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(RouteTableTest, GarbledTablesReadAsOffline) {
  EXPECT_FALSE(HasIpv4DefaultRoute(""));
  // Destination and mask are zero, as in a default route, but zz in the flags column is not a
  // number, so the row must not count.
  EXPECT_FALSE(HasIpv4DefaultRoute("header\neth0 00000000 010200C0 zz 0 0 0 00000000\n"));
  EXPECT_FALSE(HasIpv6DefaultRoute("0000 00 short line\n"));
}

TEST(ReachabilityTest, ForcedOfflineWinsOverTheProbe) {
  Game game;
  Reachability& r = Reachability::Of(game);
  int probes = 0;
  r.SetProbe([&] {
    ++probes;
    return true;
  });
  EXPECT_TRUE(r.IsReachable());
  r.SetForcedOffline(true);
  EXPECT_FALSE(r.IsReachable());
  r.SetForcedOffline(false);
  EXPECT_TRUE(r.IsReachable());
  // The first and third calls ask the probe; the one in between does not.
  EXPECT_EQ(probes, 2) << "forced offline answers without asking the system";
}

}  // namespace
}  // namespace bh::test
