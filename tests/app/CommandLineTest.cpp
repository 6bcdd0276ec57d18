// The game's command line as a new player meets it: what it says about bad options, the help,
// the version, and what a headless run prints.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
};

// The process id keeps test processes running at once apart, and clearing first means a folder
// left under the same id cannot leak in. Within one process a repeated name wipes the folder made
// before, so a test that holds a folder must not pass the same name to RunGame.
fs::path Scratch(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("brasshold_cli_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a program of the build with 'arguments' (headless, no display); stdout and stderr together.
Outcome RunProgram(const std::string& program, const std::string& name, const std::string& arguments) {
  const fs::path dir = Scratch(name);
  // The shell runs this with no quoting, so arguments split at spaces. Stdout is redirected before
  // stderr joins it; the reverse order would leave stderr out of the file.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + program + " --data-dir " + dir.string() + " " +
                          arguments + " > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  Outcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(dir / "out.txt");
  fs::remove_all(dir);
  return run;
}

Outcome RunGame(const std::string& name, const std::string& arguments) {
  return RunProgram(BRASSHOLD_GAME_EXE, name, arguments);
}

// The name serves twice, as the suffix of the generated test and as the scratch folder, so it must
// be unique and made of characters gtest accepts in a test name.
struct RefusedCase {
  const char* name;
  const char* arguments;
  const char* says;
  /// The exit status; 0: any but 0.
  int status;
};

class RefusedOptionTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedOptionTest, ABadValueStopsTheGameAndSaysWhatIsAllowed) {
  const RefusedCase& c = GetParam();
  const Outcome run = RunGame(c.name, c.arguments);
  if (c.status != 0)
    EXPECT_EQ(run.status, c.status) << run.out;
  else
    EXPECT_NE(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ran "), std::string::npos) << "no game ran: " << run.out;
}

// Scene 99 is a well-formed number that only the build list of 3 rules out, and its status is
// pinned to 1; the other three are checked just for a non-zero status. 4294967296 is 2 to the
// power 32, one more than the largest seed.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOptionTest,
    ::testing::Values(
        RefusedCase{"SceneOutsideTheBuildList", "--headless --scene 99",
                    "--scene 99: no such scene; the build list has 3: 0 Splash, 1 Menu, 2 Gameplay", 1},
        RefusedCase{"NegativeScene", "--headless --scene -1", "0 splash, 1 menu, 2 gameplay (got '-1')", 0},
        RefusedCase{"NegativeSeconds", "--headless --quit-after -2", "must be 0 or more seconds (got -2)", 0},
        RefusedCase{"SeedOutOfRange", "--headless --seed 4294967296", "from 0 to 4294967295 (got '4294967296')", 0}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return std::string(p.param.name); });

TEST(CommandLineTest, HelpListsTheControlsAndVersionNamesTheBuild) {
  const Outcome help = RunGame("help", "play --help");
  EXPECT_EQ(help.status, 0) << help.out;
  for (const char* line : {"--offline", "--remote-config", "Controls (in the window):", "F9", "Escape", "trackpad"})
    EXPECT_NE(help.out.find(line), std::string::npos) << line << "\n" << help.out;
  const Outcome version = RunGame("version", "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("Brasshold 0.1.0", 0), 0u) << version.out;
}

TEST(CommandLineTest, TheHelpProgramPrintsWhatTheGamePrints) {
  const std::string helper = (fs::path(BRASSHOLD_GAME_EXE).parent_path() / "brasshold_help").string();
  for (const char* arguments : {"--help", "play --help", "--version"}) {
    const Outcome fromGame = RunGame("game", arguments);
    const Outcome fromHelper = RunProgram(helper, "helper", arguments);
    EXPECT_EQ(fromHelper.status, fromGame.status) << arguments;
    EXPECT_EQ(fromHelper.out, fromGame.out) << arguments;
  }
}

TEST(CommandLineTest, AHeadlessBotRunEndsWithASummaryOfWhatItWon) {
  // RunGame deletes its own folder before returning, so the event log lives in a second one under
  // another name.
  const fs::path dir = Scratch("summary");
  const fs::path events = dir / "events.jsonl";
  const Outcome run = RunGame("summary-run", "--headless --autoplay --events " + events.string());
  ASSERT_EQ(run.status, 0) << run.out;
  int won = 0, lost = 0, cash = 0, spent = 0;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line);
    // The comparison adds 1 on a match and 0 otherwise. Purchases in another currency are left out
    // of the spending below.
    won += e["event"] == "victory_panel";
    lost += e["event"] == "defeat_panel";
    if (e["event"] == "victory_panel") cash += e.value("cash", 0);
    if (e["event"] == "weapon_bought" && e.value("currency", "") == "cash") spent += e.value("price", 0);
  }
  ASSERT_GE(won, 1);
  const size_t at = run.out.find("summary:\n");
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string summary = run.out.substr(at);
  // The newline closes the number: without it an expected 1 would also match a printed 12.
  EXPECT_NE(summary.find("levels won   " + std::to_string(won) + "\n"), std::string::npos) << summary;
  EXPECT_NE(summary.find("levels lost  " + std::to_string(lost) + "\n"), std::string::npos) << summary;
  // The balance assumes a save that began with no cash, which the fresh data folder provides: 500
  // earned and 200 spent must read (now 300).
  EXPECT_NE(summary.find("cash earned  " + std::to_string(cash) + ", spent " + std::to_string(spent) + " (now " +
                         std::to_string(cash - spent) + ")"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" s of game time"), std::string::npos) << summary;
  fs::remove_all(dir);
}

TEST(CommandLineTest, EveryShotIsPrintedOnlyWithVerbose) {
  struct Case {
    const char* arguments;
    bool shots;
  };
  for (const Case& c : {Case{"", false}, Case{"--verbose", true}}) {
    const Outcome run = RunGame("verbose", std::string("--headless --autoplay --quit-after 20 ") + c.arguments);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("] level_started level=Tutorial Level"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("] wave_activated"), std::string::npos) << run.out;
    // Checks both ways: shot lines must be absent without the option and present with it, while
    // the two events above are printed in either case.
    EXPECT_EQ(run.out.find("] shot ") != std::string::npos, c.shots) << c.arguments << "\n" << run.out;
  }
}

TEST(CommandLineTest, RemoteConfigurationAndOfflineReachTheConnectionCheck) {
  struct Case {
    const char* remote;
    const char* arguments;
    const char* says;
    bool reachesTheMenu;
  };
  const fs::path dir = Scratch("remote");
  // The first file is valid and turns the check on, so with --offline the notice appears and the
  // menu is not reached. The second lacks the last letter of true, so its setting is dropped, the
  // default stands and the menu loads despite --offline.
  for (const Case& c :
       {Case{R"({"Internet_Check": true})", "--offline", "] no_internet_shown", false},
        Case{R"({"Internet_Check": tru)", "--offline", "is malformed (not valid JSON); the defaults stand", true}}) {
    const fs::path file = dir / "remote.json";
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the game starts; truncating drops the previous case's content.
    std::ofstream(file, std::ios::trunc) << c.remote;
    const Outcome run = RunGame(
        "remote-run", "--headless --scene 0 --quit-after 3 --remote-config " + file.string() + " " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << c.remote << "\n" << run.out;
    EXPECT_EQ(run.out.find("scene=Menu") != std::string::npos, c.reachesTheMenu) << c.remote << "\n" << run.out;
  }
  fs::remove_all(dir);
}

}  // namespace
