/*
 * Feeds controller JSON to the parser and to the library and checks what comes out. A parse gives
 * a result that holds either a controller or a list of errors, each with a file, a path inside the
 * JSON and a message. Valid input is checked field by field, including references by name that
 * have become indexes and values filled in for absent keys; a table of broken snippets covers the
 * refusals. The library tests load through a Game and look at the errors returned, the names then
 * held and the game's log. The tests share only constants, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/animation/AnimatorControllerParser.h"
#include "platform/core/Game.h"

namespace bh::test {
namespace {

// The source directory comes in as a macro set by the build, so the fixture is found whatever
// directory the tests are run from.
const std::string kFixture = std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/animation/soldier.json";

// Checks values picked from across the file rather than all of it, so an edit to the fixture that
// changes a count, a state's order or one of these values must be matched here.
TEST(AnimatorControllerParserTest, ReadsTheSoldierControllerFile) {
  auto result = LoadAnimatorControllerFile(kFixture);
  // An assertion, not an expectation: the controller is null after a failed parse, and the next
  // line dereferences it.
  ASSERT_TRUE(result.Ok()) << result.ErrorText();
  const AnimatorController& c = *result.controller;
  // The file's stem is "soldier" in lower case, so the capital shows that the name came from
  // inside the file and not from its path.
  EXPECT_EQ(c.name, "Soldier");
  ASSERT_EQ(c.parameters.size(), 18u);
  // FindParameter gives an index into the parameters, or -1 for a name it doesn't know. Using it
  // directly as a subscript relies on the fixture declaring that name.
  const auto& shelter = c.parameters[c.FindParameter("Shelter")];
  EXPECT_EQ(shelter.type, AnimatorControllerParameterType::Bool);
  EXPECT_TRUE(shelter.defaultBool);
  EXPECT_EQ(c.parameters[c.FindParameter("IsDead")].type, AnimatorControllerParameterType::Trigger);
  EXPECT_EQ(c.parameters[c.FindParameter("ShelterDirection")].type, AnimatorControllerParameterType::Float);
  // A misspelt name is answered with -1; the lookup itself reports nothing.
  EXPECT_EQ(c.FindParameter("IsShooot"), -1);

  ASSERT_EQ(c.layers.size(), 2u);
  const auto& base = c.layers[0];
  // The default state is held as an index into the layer's own states, so the name is read back
  // through that list.
  EXPECT_EQ(base.states[base.defaultStateIndex].name, "Cover");
  const auto& shoot = base.states[base.FindState("Shoot")];
  EXPECT_EQ(shoot.tag, "Combat");
  EXPECT_TRUE(shoot.loop);
  EXPECT_FLOAT_EQ(shoot.length, 0.3f);
  ASSERT_EQ(shoot.events.size(), 1u);
  EXPECT_EQ(shoot.events[0].functionName, "ShootBullet");
  // The order of a state's transitions is part of the check: the next line expects the first of
  // the three to lead to Reload.
  ASSERT_EQ(shoot.transitions.size(), 3u);
  // Destinations are indexes too, and belong to the same layer: this one must be looked up in
  // base.states, not in another layer's list.
  EXPECT_EQ(base.states[shoot.transitions[0].destinationIndex].name, "Reload");
  ASSERT_EQ(base.anyStateTransitions.size(), 2u);
  // The two Any State transitions carry opposite flags, so a parser that ignored the key and used
  // one fixed value would fail on one of them.
  EXPECT_FALSE(base.anyStateTransitions[0].canTransitionToSelf);
  EXPECT_TRUE(base.anyStateTransitions[1].canTransitionToSelf);
  const auto& hit = base.states[base.FindState("Hit")].transitions[0];
  EXPECT_TRUE(hit.hasExitTime);
  EXPECT_FLOAT_EQ(hit.exitTime, 0.9f);
  EXPECT_EQ(c.FindLayer("TauntLayer"), 1);
}

// The JSON leaves out all it can, so nearly every value checked below is one the parser supplied.
TEST(AnimatorControllerParserTest, FillsDefaultsSortsEventsAndNamesTheControllerAfterItsFile) {
  // There is no top-level "name", so the second argument matters:
  // "content/animators/rifleman.json" loses its folder and extension and leaves "rifleman".
  auto result = ParseAnimatorController(R"({
    "parameters": [{"name": "Go", "type": "Trigger"}],
    "layers": [{"name": "Base", "states": [
      {"name": "A", "length": 2, "events": [{"time": 1.5, "function": "Late"}, {"time": 0.5, "function": "Early", "int": 7}],
       "transitions": [{"to": "B", "conditions": [{"parameter": "Go", "mode": "If"}]}]},
      {"name": "B"}]}]})",
                                        "content/animators/rifleman.json");
  ASSERT_TRUE(result.Ok()) << result.ErrorText();
  const AnimatorController& c = *result.controller;
  EXPECT_EQ(c.name, "rifleman");
  const AnimatorState& a = c.layers[0].states[0];
  ASSERT_EQ(a.events.size(), 2u);
  // Written as 1.5 then 0.5, the events must come back in rising time, so Early moves to index 0
  // and takes its argument along.
  EXPECT_EQ(a.events[0].functionName, "Early");
  EXPECT_EQ(std::get<int>(a.events[0].argument), 7);
  // An event without an argument holds the variant's empty alternative, which differs from holding
  // an int of 0 or an empty string.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(a.events[1].argument));
  // B gives nothing but its name, so its length of 1, its speed of 1 and its not looping are all
  // defaults.
  const AnimatorState& b = c.layers[0].states[1];
  EXPECT_FLOAT_EQ(b.length, 1.0f);
  EXPECT_FALSE(b.loop);
  EXPECT_FLOAT_EQ(b.speed, 1.0f);
  const AnimatorStateTransition& t = a.transitions[0];
  // The transition has a condition and no exit time key, which leaves it free to start as soon as
  // the condition holds; the duration and the two flags below are defaults as well.
  EXPECT_FALSE(t.hasExitTime);
  EXPECT_FLOAT_EQ(t.duration, 0.25f);
  EXPECT_TRUE(t.hasFixedDuration);
  EXPECT_TRUE(t.consumeTriggers);
  EXPECT_FLOAT_EQ(c.layers[0].defaultWeight, 1.0f);
}

// One row of the refusal table. The path must match in full, with list positions counted from
// zero, and is empty when the text can't be read as JSON at all, since there is then no place
// inside it to name.
struct BadFile {
  const char* what;
  const char* json;
  const char* path;
  const char* message;  // a part of the message
};

// A minimal valid body to break in one place per row.
#define PARAMS \
  R"("parameters": [{"name": "IsShoot", "type": "Bool"}, {"name": "Speed", "type": "Float"}, {"name": "Kind", "type": "Int"}])"

// PARAMS expands to a string literal, which the compiler joins to the raw strings on either side.
// Rows that need no parameters leave it out. The first row puts its mistake in the third state's
// second transition, behind valid neighbours, so states[2].transitions[1] proves that the indexes
// are really counted. A new rule in the parser needs a row here, with the path where its error is
// reported.
const BadFile kBadFiles[] = {
    {"unknown parameter in a condition",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Fire"},
        {"name": "Aim", "transitions": [{"to": "Idle", "hasExitTime": true},
          {"to": "Fire", "conditions": [{"parameter": "IsShooot", "mode": "If"}]}]}]}]})",
     "layers[0].states[2].transitions[1].conditions[0].parameter", "unknown parameter 'IsShooot'"},
    {"unknown state in a transition", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Shoot", "conditions": [{"parameter": "IsShoot", "mode": "If"}]}]}]}]})",
     "layers[0].states[0].transitions[0].to", "unknown state 'Shoot'"},
    {"unknown state in an Any State transition",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle"}],
        "anyState": [{"to": "Death", "conditions": [{"parameter": "IsShoot", "mode": "If"}]}]}]})",
     "layers[0].anyState[0].to", "unknown state 'Death'"},
    {"unknown default state",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "defaultState": "Idel", "states": [{"name": "Idle"}]}]})",
     "layers[0].defaultState", "unknown state 'Idel'"},
    {"duplicate state name",
     R"({)" PARAMS
     R"(, "layers": [{"name": "Base", "states": [{"name": "Idle"}, {"name": "Run"}, {"name": "Idle"}]}]})",
     "layers[0].states[2].name", "duplicate state 'Idle'"},
    {"duplicate parameter name",
     R"({"parameters": [{"name": "IsShoot", "type": "Bool"}, {"name": "IsShoot", "type": "Trigger"}],
        "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
     "parameters[1].name", "duplicate parameter 'IsShoot'"},
    {"duplicate layer name",
     R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}, {"name": "Base", "states": [{"name": "Idle"}]}]})",
     "layers[1].name", "duplicate layer 'Base'"},
    {"comparison on a bool", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "IsShoot", "mode": "Greater", "threshold": 0.5}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].mode",
     "'Greater' needs a Float or Int parameter; 'IsShoot' is a Bool"},
    {"If on a float", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "If"}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].mode",
     "'If' needs a Bool or Trigger parameter; 'Speed' is a Float"},
    {"Equals on a float", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Equals", "threshold": 1}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].mode", "needs an Int parameter"},
    {"Equals with a fraction", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "Kind", "mode": "Equals", "threshold": 1.5}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].threshold", "whole number"},
    {"comparison without a threshold", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less"}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].threshold", "missing"},
    {"unknown condition mode", R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle",
        "transitions": [{"to": "Idle", "conditions": [{"parameter": "IsShoot", "mode": "IsTrue"}]}]}]}]})",
     "layers[0].states[0].transitions[0].conditions[0].mode", "unknown mode 'IsTrue'"},
    {"length given as text", R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "length": "long"}]}]})",
     "layers[0].states[0].length", "expected a number, found a string"},
    {"length of zero", R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "length": 0}]}]})",
     "layers[0].states[0].length", "> 0"},
    {"loop given as a number", R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "loop": 1}]}]})",
     "layers[0].states[0].loop", "expected true or false"},
    {"unknown parameter type",
     R"({"parameters": [{"name": "IsShoot", "type": "Boolean"}], "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
     "parameters[0].type", "unknown type 'Boolean'"},
    {"bool default given as a number",
     R"({"parameters": [{"name": "IsShoot", "type": "Bool", "default": 0}], "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
     "parameters[0].default", "expected true or false"},
    {"trigger with a default",
     R"({"parameters": [{"name": "Go", "type": "Trigger", "default": true}], "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})",
     "parameters[0].default", "a Trigger has no default"},
    {"misspelt key",
     R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "transitions": [{"to": "Idle", "hasExitTme": true}]}]}]})",
     "layers[0].states[0].transitions[0].hasExitTme", "unknown key"},
    {"transition that can never be taken",
     R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "transitions": [{"to": "Idle"}]}]}]})",
     "layers[0].states[0].transitions[0]", "at least one condition or an exit time"},
    {"Any State transition with an exit time",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle"}],
        "anyState": [{"to": "Idle", "hasExitTime": true, "conditions": [{"parameter": "IsShoot", "mode": "If"}]}]}]})",
     "layers[0].anyState[0].hasExitTime", "cannot wait for an exit time"},
    {"event after the end of the clip",
     R"({"layers": [{"name": "Base", "states": [{"name": "Fire", "length": 0.5, "events": [{"time": 0.7, "function": "ShootBullet"}]}]}]})",
     "layers[0].states[0].events[0].time", "outside the clip"},
    {"event with two arguments",
     R"({"layers": [{"name": "Base", "states": [{"name": "Fire", "events": [{"time": 0.1, "function": "Say", "int": 1, "string": "a"}]}]}]})",
     "layers[0].states[0].events[0]", "at most one of"},
    {"speed multiplier that is not a float",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Idle", "speedParameter": "Kind"}]}]})",
     "layers[0].states[0].speedParameter", "'Kind' is an Int; a speed multiplier needs a Float"},
    {"layer weight above 1",
     R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}, {"name": "Upper", "weight": 1.5, "states": [{"name": "Idle"}]}]})",
     "layers[1].weight", "between 0 and 1"},
    {"layer without states", R"({"layers": [{"name": "Base", "states": []}]})", "layers[0].states",
     "at least one state"},
    {"no layers at all", R"({"name": "Empty"})", "layers", "missing"},
    {"states given as an object", R"({"layers": [{"name": "Base", "states": {"name": "Idle"}}]})", "layers[0].states",
     "expected a list, found an object"},
    {"broken JSON", R"({"layers": [{"name": "Base", )", "", "not valid JSON"},
    {"blend by an unknown parameter",
     R"({"layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "Speed",
        "motions": [{"clip": "Walk", "threshold": 0}]}}]}]})",
     "layers[0].states[0].blend.parameter", "unknown parameter 'Speed'"},
    {"blend by a bool",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "IsShoot",
        "motions": [{"clip": "Walk", "threshold": 0}]}}]}]})",
     "layers[0].states[0].blend.parameter", "'IsShoot' is a Bool; a blend needs a Float"},
    {"blend thresholds out of order",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "Speed",
        "motions": [{"clip": "Idle", "threshold": 0}, {"clip": "Run", "threshold": 1}, {"clip": "Walk", "threshold": 0.5}]}}]}]})",
     "layers[0].states[0].blend.motions[2].threshold", "thresholds must increase: 0.5 after 1"},
    {"blend thresholds equal",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "Speed",
        "motions": [{"clip": "Idle", "threshold": 0}, {"clip": "Walk", "threshold": 0}]}}]}]})",
     "layers[0].states[0].blend.motions[1].threshold", "thresholds must increase"},
    {"blend without motions",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "Speed",
        "motions": []}}]}]})",
     "layers[0].states[0].blend.motions", "at least one motion"},
    {"blend motion without a threshold",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "blend": {"parameter": "Speed",
        "motions": [{"clip": "Idle"}]}}]}]})",
     "layers[0].states[0].blend.motions[0].threshold", "missing"},
    {"clip and blend together",
     R"({)" PARAMS R"(, "layers": [{"name": "Base", "states": [{"name": "Move", "clip": "Idle",
        "blend": {"parameter": "Speed", "motions": [{"clip": "Idle", "threshold": 0}]}}]}]})",
     "layers[0].states[0].blend", "either a clip or a blend"},
    {"mask naming an unknown bone",
     R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]},
        {"name": "Upper", "mask": ["mixamorig:Spine1", "Chest"], "states": [{"name": "Aim"}]}]})",
     "layers[1].mask[1]", "unknown bone 'Chest'"},
    {"mask that is not a list",
     R"({"layers": [{"name": "Base", "mask": "mixamorig:Spine1", "states": [{"name": "Idle"}]}]})", "layers[0].mask",
     "expected a list of bone names, found a string"},
};
#undef PARAMS

// Each row needs one error that matches both its path and its message. Further errors are allowed,
// so a mistake that causes a second complaint doesn't fail the row.
TEST(AnimatorControllerParserTest, RefusesBadFilesNamingTheFileAndThePathInside) {
  for (const BadFile& row : kBadFiles) {
    // Adds the row's description to any failure inside the loop, which would otherwise not tell
    // which snippet was being parsed.
    SCOPED_TRACE(row.what);
    auto result = ParseAnimatorController(row.json, "bad.json");
    EXPECT_FALSE(result.Ok());
    // No half-built controller may come back with the errors, so callers can test the pointer
    // alone.
    EXPECT_EQ(result.controller, nullptr);
    // Ends the whole test when it fails, not just this row, so the rows after it go unchecked in
    // that run.
    ASSERT_FALSE(result.errors.empty());
    bool found = false;
    for (const auto& e : result.errors) {
      // Holds for every error of the row, not only for the one being looked for.
      EXPECT_EQ(e.file, "bad.json");
      // Path and message must match on the same error; the right message reported at the wrong
      // place doesn't count.
      if (e.path == row.path && e.message.find(row.message) != std::string::npos) found = true;
    }
    EXPECT_TRUE(found) << "expected " << row.path << ": " << row.message << "\ngot:\n" << result.ErrorText();
  }
}

// The snippet has three independent mistakes: a destination that doesn't exist, a parameter that
// was never declared and a second state called A. The parser has to carry on after each to find
// the next.
TEST(AnimatorControllerParserTest, ReportsEveryProblemOfAFileInOneGo) {
  auto result = ParseAnimatorController(R"({"parameters": [{"name": "Go", "type": "Trigger"}],
    "layers": [{"name": "Base", "states": [
      {"name": "A", "transitions": [{"to": "Nowhere", "conditions": [{"parameter": "Stop", "mode": "If"}]}]},
      {"name": "A"}]}]})",
                                        "two.json");
  ASSERT_FALSE(result.Ok());
  // An exact count, so it catches a mistake that goes unreported as well as one that is reported
  // twice.
  EXPECT_EQ(result.errors.size(), 3u) << result.ErrorText();
  // Fixes the layout of a printed error: file, path and message, parted by a colon and a space.
  EXPECT_NE(result.ErrorText().find(
                "two.json: layers[0].states[0].transitions[0].conditions[0].parameter: unknown parameter 'Stop'"),
            std::string::npos)
      << result.ErrorText();
}

// Runs one good load and then two failing ones on the same library, so the last check can show
// that the failures neither added a name nor removed one.
TEST(AnimatorControllerLibraryTest, KeepsGoodFilesByNameAndRefusesBadOnesWhole) {
  // Turning off console output keeps the run quiet, yet the log still counts errors, which is
  // relied on below.
  Game game{GameOptions{.consoleLog = false}};
  auto& library = AnimatorControllers(game);
  // Loading returns the errors it met, so an empty list means success.
  EXPECT_TRUE(library.LoadFile(kFixture).empty());
  ASSERT_NE(library.Find("Soldier"), nullptr);
  EXPECT_EQ(library.Find("Soldier")->layers.size(), 2u);

  auto errors = library.LoadText(
      R"({"name": "Broken", "layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "A"}]}]})", "broken.json");
  ASSERT_EQ(errors.size(), 1u);
  // The library passes on the parser's error with the file name it was given; the path points to
  // the second A, the one that repeats, not the first.
  EXPECT_EQ(errors[0].ToString(), "broken.json: layers[0].states[1].name: duplicate state 'A' in layer 'Base'");
  EXPECT_EQ(library.Find("Broken"), nullptr) << "a file with an error adds nothing";
  // Counted before the next load, so the one entry belongs to the broken text and the good file
  // logged no error.
  EXPECT_EQ(game.GetLog().ErrorCount(), 1);

  // A file that can't be opened is reported in the same way as bad content, as an error in the
  // returned list and not as an exception.
  auto missing = library.LoadFile("/no/such/controller.json");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].ToString().find("cannot open"), std::string::npos);
  EXPECT_EQ(library.Names(), std::vector<std::string>{"Soldier"});
}

TEST(AnimatorControllerLibraryTest, LoadsAFolderAndKeepsEachGameSeparate) {
  namespace fs = std::filesystem;
  // The process id keeps test processes that run at the same time from writing to and deleting
  // each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("bh_anim_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before the folder is loaded.
  std::ofstream(dir / "a.json") << R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
  std::ofstream(dir / "b.json") << R"({"name": "Bee", "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})";
  // This text would fail to parse, so the empty error list below shows that the file was passed
  // over.
  std::ofstream(dir / "notes.txt") << "not a controller";

  Game first{GameOptions{.consoleLog = false}};
  EXPECT_TRUE(AnimatorControllers(first).LoadDirectory(dir.string()).empty());
  // "Bee" stands before "a" although a.json comes first in the folder: the names are in plain
  // character order, where capitals precede small letters. The name "a" is the file's stem, as
  // that file gives none.
  EXPECT_EQ(AnimatorControllers(first).Names(), (std::vector<std::string>{"Bee", "a"}));
  // Created while the first game is still alive and loaded, so a library shared between games
  // would show its two controllers here.
  Game second{GameOptions{.consoleLog = false}};
  EXPECT_EQ(AnimatorControllers(second).Count(), 0u);
  // The checks above are expectations, which let the test go on after a failure, so the folder is
  // removed then too.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bh::test
