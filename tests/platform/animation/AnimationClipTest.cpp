/*
 * Checks the way of an animation clip from JSON text to sampled bone poses, and the table of
 * humanoid bones behind it. ParseAnimationClip gives a clip or a list of errors, each with the
 * file and the path inside it; AnimationClipLibrary keeps the good clips by name.
 * CheckControllerClips then compares a parsed controller with the library, so the clips have to be
 * loaded first. FindHumanoidBone turns a bone name into the index by which clip tracks and bone
 * masks are addressed, and the last two tests check that table by itself.
 */
#include <gtest/gtest.h>

#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimationClipParser.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerParser.h"
#include "platform/animation/HumanoidBones.h"

namespace bh::test {
namespace {

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; callers
// check the clip before they dereference it. A clip's name must match its file, so a test with a
// name other than Nod passes a file of its own.
AnimationClipPtr Parse(const std::string& json, const std::string& file = "Nod.json") {
  AnimationClipParseResult r = ParseAnimationClip(json, file);
  EXPECT_TRUE(r.Ok()) << r.ErrorText();
  return r.clip;
}

// The spine nods about x: 0 degrees at 0.5 s, 90 at 1.5 s, in a 2 s clip; the hips rise 1 m.
std::string NodClip(bool loop) {
  // The keys leave half a second free at both ends of the clip. That gap is where a clip played
  // once has to hold a pose and a looping one has to blend from the last key to the first.
  return std::string(R"({"name": "Nod", "length": 2, "loop": )") + (loop ? "true" : "false") + R"(,
    "bones": {"mixamorig:Spine": {"rotation": [{"t": 0.5, "v": [0, 0, 0]}, {"t": 1.5, "v": [90, 0, 0]}]},
              "mixamorig:Hips": {"position": [{"t": 0.5, "v": [0, 1, 0]}, {"t": 1.5, "v": [0, 2, 0]}]}}})";
}

TEST(AnimationClipTest, SamplingSlerpsBetweenKeysHoldsAtTheEndsAndWrapsWhenLooping) {
  struct Row {
    bool loop;
    float time;
    float spineX;  // expected degrees about x
    float hipsY;
  };
  // Played once, 1.25 s is three quarters of the way from 0.5 to 1.5, giving 67.5 degrees and 1.75
  // m. Looping, the span from the last key to the first also lasts 1 s: 1.75 s is a quarter into
  // it, so 90 falls to 67.5, and 0.25 s counts as 2.25 s, three quarters in, giving 22.5 degrees
  // and 1.25 m.
  const Row rows[] = {
      {false, 0.5f, 0.0f, 1.0f}, {false, 1.0f, 45.0f, 1.5f},  {false, 1.25f, 67.5f, 1.75f},
      {false, 0.0f, 0.0f, 1.0f}, {false, 2.0f, 90.0f, 2.0f},   // held before the first and after the last key
      {true, 1.0f, 45.0f, 1.5f}, {true, 1.75f, 67.5f, 1.75f},  // wrapping from 1.5 s back to 0.5 s (2.5 s)
      {true, 0.0f, 45.0f, 1.5f}, {true, 0.25f, 22.5f, 1.25f}, {true, 2.0f, 45.0f, 1.5f},
  };
  for (bool loop : {false, true}) {
    AnimationClipPtr clip = Parse(NodClip(loop));
    ASSERT_TRUE(clip);
    const BoneTrack* spine = clip->FindTrack(FindHumanoidBone("mixamorig:Spine"));
    const BoneTrack* hips = clip->FindTrack(FindHumanoidBone("mixamorig:Hips"));
    ASSERT_TRUE(spine && hips);
    // A bone that the clip does not move has no track, and the lookup answers with null.
    EXPECT_EQ(clip->FindTrack(FindHumanoidBone("mixamorig:Head")), nullptr);
    for (const Row& row : rows) {
      if (row.loop != loop) continue;
      SCOPED_TRACE(testing::Message() << (loop ? "looping" : "once") << " at " << row.time << " s");
      // Compares the angle between the rotations and not their components, since a quaternion and
      // its negative describe the same rotation.
      EXPECT_LT(Quaternion::Angle(clip->SampleRotation(*spine, row.time), Quaternion::Euler(row.spineX, 0, 0)), 0.05f);
      EXPECT_NEAR(clip->SamplePosition(*hips, row.time).y, row.hipsY, 1e-4f);
    }
  }
}

TEST(AnimationClipTest, RotationsTakeTheShortWayRoundInTheEnginesEulerOrder) {
  // From 170 to -170 degrees is 20 degrees by way of 180, so halfway lies at 180; averaging the
  // two numbers would give 0 and turn the head the wrong way.
  AnimationClipPtr clip = Parse(R"({"name": "Turn", "length": 1,
    "bones": {"mixamorig:Head": {"rotation": [{"t": 0, "v": [0, 170, 0]}, {"t": 1, "v": [0, -170, 0]}]},
              "mixamorig:Neck": {"rotation": [{"t": 0, "v": [30, 40, 50]}]}}})",
                                "Turn.json");
  ASSERT_TRUE(clip);
  const BoneTrack& head = *clip->FindTrack(FindHumanoidBone("mixamorig:Head"));
  EXPECT_LT(Quaternion::Angle(clip->SampleRotation(head, 0.5f), Quaternion::Euler(0, 180, 0)), 0.05f)
      << "through 180 degrees, not back through 0";
  // A single key holds for the whole clip, so 0.7 s gives the key itself. Three different angles
  // make a wrong order of axes show.
  const BoneTrack& neck = *clip->FindTrack(FindHumanoidBone("mixamorig:Neck"));
  EXPECT_LT(Quaternion::Angle(clip->SampleRotation(neck, 0.7f), Quaternion::Euler(30, 40, 50)), 0.01f);
}

TEST(AnimationClipTest, ReadsEventsInTimeOrderWithTheirArguments) {
  // The events are written in the order 0.5, 0.1, 0.3, 0.4 s, so the indices below are right only
  // after sorting by time.
  AnimationClipPtr clip = Parse(R"({"name": "Fire", "length": 0.6, "loop": true,
    "events": [{"time": 0.5, "function": "X", "argument": 3}, {"time": 0.1, "function": "ShootBullet"},
               {"time": 0.3, "function": "Say", "argument": "Reload"}, {"time": 0.4, "function": "F", "argument": 0.5}]})",
                                "Fire.json");
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->loop);
  ASSERT_EQ(clip->events.size(), 4u);
  EXPECT_EQ(clip->events[0].functionName, "ShootBullet");
  // An event without an argument holds monostate, which keeps it apart from one given 0 or an
  // empty text. The numbers keep their kind as well: 0.5 is read as a float and 3 as an int.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(clip->events[0].argument));
  EXPECT_EQ(std::get<std::string>(clip->events[1].argument), "Reload");
  EXPECT_FLOAT_EQ(std::get<float>(clip->events[2].argument), 0.5f);
  EXPECT_EQ(std::get<int>(clip->events[3].argument), 3);
}

// One file to be refused. The path must match an error exactly, while the message is just a part
// of the expected text; what labels the row in a failure.
struct BadClip {
  const char* what;
  const char* json;
  const char* path;
  const char* message;
};

// Joins neighbouring string literals, so keys has to be a literal too. The clip around the keys
// lasts 1 s and is named after the file Bad.json used by the test, leaving the keys as the thing
// to refuse.
#define BONES(keys) R"({"name": "Bad", "length": 1, "bones": {"mixamorig:Spine": {"rotation": [)" keys R"(]}}})"
// The two oversized numbers fail at different stages: 1e300 fits a double but not a float and is
// refused at its own path, while 1e999 exceeds even a double and fails as JSON. Text that cannot
// be read as JSON has no place inside to name, so its path is empty.
const BadClip kBadClips[] = {
    {"unknown bone", R"({"length": 1, "bones": {"mixamorig:Tail": {"rotation": [{"t": 0, "v": [0, 0, 0]}]}}})",
     "bones.mixamorig:Tail", "unknown bone 'mixamorig:Tail'"},
    {"unsorted keys", BONES(R"({"t": 0.5, "v": [0, 0, 0]}, {"t": 0.2, "v": [1, 0, 0]})"),
     "bones.mixamorig:Spine.rotation[1].t", "key times must increase: 0.2 after 0.5"},
    {"duplicate key time", BONES(R"({"t": 0.5, "v": [0, 0, 0]}, {"t": 0.5, "v": [1, 0, 0]})"),
     "bones.mixamorig:Spine.rotation[1].t", "duplicate key time 0.5"},
    {"key after the end", BONES(R"({"t": 1.5, "v": [0, 0, 0]})"), "bones.mixamorig:Spine.rotation[0].t",
     "outside the clip (0 to 1 s)"},
    {"key before the start", BONES(R"({"t": -0.1, "v": [0, 0, 0]})"), "bones.mixamorig:Spine.rotation[0].t",
     "outside the clip"},
    {"value with two numbers", BONES(R"({"t": 0, "v": [0, 0]})"), "bones.mixamorig:Spine.rotation[0].v",
     "expected a list of 3 numbers"},
    {"value with text", BONES(R"({"t": 0, "v": [0, "up", 0]})"), "bones.mixamorig:Spine.rotation[0].v[1]",
     "expected a number, found a string"},
    {"value too large", BONES(R"({"t": 0, "v": [0, 1e300, 0]})"), "bones.mixamorig:Spine.rotation[0].v[1]",
     "too large"},
    {"key without a time", BONES(R"({"v": [0, 0, 0]})"), "bones.mixamorig:Spine.rotation[0].t", "missing"},
    {"unknown channel", R"({"length": 1, "bones": {"mixamorig:Spine": {"scale": []}}})", "bones.mixamorig:Spine.scale",
     "unknown key"},
    {"event after the end", R"({"length": 1, "events": [{"time": 1.2, "function": "Bang"}]})", "events[0].time",
     "outside the clip"},
    {"event without a function", R"({"length": 1, "events": [{"time": 0.2}]})", "events[0].function", "missing"},
    {"event argument of a list", R"({"length": 1, "events": [{"time": 0.2, "function": "F", "argument": [1]}]})",
     "events[0].argument", "expected a number, a string or true/false"},
    {"length of zero", R"({"length": 0})", "length", "> 0"},
    {"negative length", R"({"length": -2})", "length", "> 0"},
    {"length too large", R"({"length": 1e300})", "length", "too large"},
    {"no length", R"({"loop": true})", "length", "missing"},
    {"loop given as a number", R"({"length": 1, "loop": 1})", "loop", "expected true or false"},
    {"name that is not the file's", R"({"name": "Other", "length": 1})", "name", "a file named 'Other.json'"},
    {"broken JSON", R"({"length": 1, )", "", "not valid JSON"},
    {"number too large for JSON", R"({"length": 1e999})", "", "not valid JSON"},
};
#undef BONES

TEST(AnimationClipTest, RefusesBadFilesNamingTheFileAndThePathInside) {
  for (const BadClip& row : kBadClips) {
    SCOPED_TRACE(row.what);
    AnimationClipParseResult result = ParseAnimationClip(row.json, "dir/Bad.json");
    EXPECT_FALSE(result.Ok());
    bool found = false;
    for (const auto& e : result.errors) {
      // Every error must carry the file as it was passed in, directory included.
      EXPECT_EQ(e.file, "dir/Bad.json");
      // One matching error is enough; a bad file may report others beside it, and those are
      // printed if the match is missing.
      found = found || (e.path == row.path && e.message.find(row.message) != std::string::npos);
    }
    EXPECT_TRUE(found) << "expected " << row.path << ": " << row.message << "\ngot:\n" << result.ErrorText();
  }
}

TEST(AnimationClipTest, TheLibraryKeepsOnlyGoodClipsByName) {
  AnimationClipLibrary library;
  // LoadText returns the errors it found, so an empty result means that the clip was taken in.
  EXPECT_TRUE(library.LoadText(NodClip(true), "Nod.json").empty());
  EXPECT_FALSE(library.LoadText(R"({"length": 0})", "Broken.json").empty());
  EXPECT_TRUE(library.Find("Nod"));
  EXPECT_FALSE(library.Find("Broken"));
  // The refused file leaves no entry behind, not even a name without a clip.
  EXPECT_EQ(library.Names(), std::vector<std::string>{"Nod"});
}

TEST(AnimationClipTest, ControllersMustNameClipsTheLibraryHasAndKeepEventsWithinThem) {
  AnimationClipLibrary library;
  ASSERT_TRUE(library.LoadText(NodClip(false), "Nod.json").empty());
  // Nod lasts 2 s. State A puts an event at 2.5 s, past its end; B has the same event but a length
  // of 3 s of its own, so it fits. C and the second motion of D name clips that were not loaded,
  // and Empty has no clip at all.
  auto parsed = ParseAnimatorController(R"({"name": "C", "parameters": [{"name": "Move", "type": "Float"}],
    "layers": [{"name": "Base", "states": [
      {"name": "A", "clip": "Nod", "events": [{"time": 2.5, "function": "Late"}]},
      {"name": "B", "clip": "Nod", "length": 3, "events": [{"time": 2.5, "function": "Fits"}]},
      {"name": "C", "clip": "Shake"},
      {"name": "D", "blend": {"parameter": "Move", "motions": [{"clip": "Nod", "threshold": 0},
                                                               {"clip": "Run", "threshold": 1}]}},
      {"name": "Empty"}]}]})",
                                        "c.json");
  // The controller parses without errors although two clips are missing: the parser does not know
  // the library, so that check is left to CheckControllerClips.
  ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
  std::vector<AnimatorControllerError> errors = CheckControllerClips(*parsed.controller, library, "c.json");
  std::vector<std::string> got;
  for (const auto& e : errors) got.push_back(e.path + ": " + e.message);
  // The whole list is compared, in order, which also proves that B, the first motion of D and
  // Empty raise nothing.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "layers[0].states[0].events[0].time: 2.5 s is outside the clip 'Nod' (0 to 2 s)",
                     "layers[0].states[2].clip: no clip 'Shake' in content/animations (expected the file 'Shake.json')",
                     "layers[0].states[3].blend.motions[1].clip: no clip 'Run' in content/animations (expected the "
                     "file 'Run.json')"}));
}

TEST(HumanoidBonesTest, EveryBoneHasItsParentBeforeItAndMasksTakeTheBranch) {
  EXPECT_EQ(kHumanoidBones[0].name, "mixamorig:Hips");
  // Starts at 1 because index 0 is the root. With parents first, a single pass from the front
  // finds a bone's parent already handled; a new bone must be entered after its parent.
  for (int i = 1; i < kHumanoidBoneCount; ++i) EXPECT_LT(kHumanoidBones[i].parent, i) << kHumanoidBones[i].name;
  const int spine1 = FindHumanoidBone("mixamorig:Spine1");
  // A mask has one bit per bone, at the bone's index in the table, so membership is tested by
  // shifting 1 by that index.
  const HumanoidBoneMask upper = HumanoidBoneAndDescendants(spine1);
  // The names in both lists must exist in the table: an unknown name gives -1, which is no valid
  // shift.
  for (const char* inside : {"mixamorig:Spine1", "mixamorig:Head", "mixamorig:LeftHand", "mixamorig:RightShoulder"})
    EXPECT_TRUE(upper & (1u << FindHumanoidBone(inside))) << inside;
  for (const char* outside : {"mixamorig:Hips", "mixamorig:Spine", "mixamorig:LeftFoot", "mixamorig:RightUpLeg"})
    EXPECT_FALSE(upper & (1u << FindHumanoidBone(outside))) << outside;
  // Everything hangs from the hips, so the branch at index 0 is the full mask.
  EXPECT_EQ(HumanoidBoneAndDescendants(0), kAllHumanoidBones);
  EXPECT_EQ(FindHumanoidBone("Spine"), -1) << "names keep their prefix";
}

TEST(HumanoidBonesTest, BodyPartsNameTheBonesTheAnimatorLooksUpByDefault) {
  Animator defaults;
  // Pairs a body part with the address of the animator's field, so the default is read from the
  // object and not repeated here; defaults has to outlive the table.
  const std::pair<HumanBodyBones, const std::string*> parts[] = {
      {HumanBodyBones::Hips, &defaults.hipsBone},           {HumanBodyBones::Chest, &defaults.chestBone},
      {HumanBodyBones::Head, &defaults.headBone},           {HumanBodyBones::LeftLowerArm, &defaults.leftLowerArmBone},
      {HumanBodyBones::RightHand, &defaults.rightHandBone}, {HumanBodyBones::RightFoot, &defaults.rightFootBone},
  };
  // Two separate sources must agree: the bone table reached through the enum, and the name the
  // animator looks up in a model.
  for (auto [part, name] : parts) EXPECT_EQ(kHumanoidBones[HumanoidBoneOf(part)].name, *name);
  // A body part without a bone in the table gives -1, so a caller has to check before using the
  // result as an index.
  EXPECT_EQ(HumanoidBoneOf(HumanBodyBones::UpperChest), -1);
  EXPECT_EQ(defaults.upperChestBone, "");
}

}  // namespace
}  // namespace bh::test
