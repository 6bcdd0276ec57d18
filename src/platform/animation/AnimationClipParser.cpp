/*
 * Turns JSON text into a ready-to-sample clip, or into a list of errors and no clip.
 * LoadAnimationClipFile reads the bytes and calls ParseAnimationClip, which parses the document,
 * lets ClipReader fill a clip, settles the name against the file name, prepares the tracks and
 * sorts the events. ClipReader records errors and carries on, so one pass can report several
 * faults. The clip is handed out only if that shared error list is still empty at the end.
 */
#include "platform/animation/AnimationClipParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/animation/AnimationJsonReader.h"

namespace bh {

// The newline goes in before each entry but the first, so the text has no trailing line break and
// is empty when there are no errors.
std::string AnimationClipParseResult::ErrorText() const {
  std::string s;
  for (const auto& e : errors) {
    if (!s.empty()) s += '\n';
    s += e.ToString();
  }
  return s;
}

namespace {

using animation_json::json;
using animation_json::KindOf;

// Fills an AnimationClip from a parsed document. A part that fails is reported and skipped, which
// can leave the clip half filled; ParseAnimationClip drops it in that case.
class ClipReader : public animation_json::AnimationJsonReader {
 public:
  using AnimationJsonReader::AnimationJsonReader;

  void Clip(const json& j, AnimationClip& clip) {
    if (!Object(j, "", {"name", "length", "loop", "bones", "events"})) return;
    String(j, "name", "", clip.name);
    // Float returns nothing, so a grown error count is how a missing or mistyped length is
    // noticed. It keeps the range check below from adding a second error for the same field.
    const size_t before = errors_.size();
    Float(j, "length", "", clip.length, true);
    const bool lengthOk = errors_.size() == before;
    if (lengthOk && !(clip.length > 0.0f)) Fail("length", "must be a number of seconds > 0");
    Bool(j, "loop", "", clip.loop);
    // Times are checked against the length only when it is sound.
    length_ = lengthOk && clip.length > 0.0f ? clip.length : -1.0f;
    // The length is read before this because TimeInClip checks key and event times against
    // length_.
    if (auto it = j.find("bones"); it != j.end()) Bones(*it, clip);
    if (const json* events = List(j, "events", "", false)) {
      clip.events.resize(events->size());
      for (size_t i = 0; i < events->size(); ++i) Event((*events)[i], Index("events", i), clip.events[i]);
    }
  }

 private:
  void Bones(const json& j, AnimationClip& clip) {
    if (!j.is_object()) {
      Fail("bones", fmt::format("expected an object, found {}", KindOf(j)));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string path = "bones." + it.key();
      const int bone = FindHumanoidBone(it.key());
      if (bone < 0) {
        Fail(path, fmt::format("unknown bone '{}' (not a bone of the humanoid skeleton)", it.key()));
        continue;
      }
      // Object returns false only for a non-object; a bone with an unknown key is reported but its
      // key lists are still read, so their errors show up too.
      if (!Object(*it, path, {"rotation", "position"})) continue;
      BoneTrack track;
      track.bone = bone;
      if (const json* keys = List(*it, "rotation", path, false)) {
        Keys(*keys, path + ".rotation", [&](float t, Vector3 v) {
          track.rotation.push_back({t, Quaternion::Euler(v)});
        });
      }
      if (const json* keys = List(*it, "position", path, false)) {
        Keys(*keys, path + ".position", [&](float t, Vector3 v) { track.position.push_back({t, v}); });
      }
      clip.tracks.push_back(std::move(track));
    }
    // The JSON object is walked in its own key order, which need not match the bone indices, so
    // the tracks are put into bone order here.
    std::sort(clip.tracks.begin(), clip.tracks.end(),
              [](const BoneTrack& a, const BoneTrack& b) { return a.bone < b.bone; });
  }

  // Passes each valid key to 'add' and skips the bad ones. Order is checked against the last
  // accepted key, not the last one seen: for times 0, 0.5, 0.5, 0.4, 1 the third is a duplicate,
  // the fourth is reported as 0.4 after 0.5, and 1 is accepted.
  template <class Add>
  void Keys(const json& keys, const std::string& path, Add&& add) {
    float previous = 0.0f;
    bool havePrevious = false;
    for (size_t i = 0; i < keys.size(); ++i) {
      const std::string kpath = Index(path, i);
      const json& k = keys[i];
      if (!Object(k, kpath, {"t", "v"})) continue;
      const size_t before = errors_.size();
      float t = 0.0f;
      Float(k, "t", kpath, t, true);
      Vector3 v;
      Vector(k, "v", kpath, v);
      if (errors_.size() != before) continue;
      if (!TimeInClip(t, Join(kpath, "t"))) continue;
      if (havePrevious && !(t > previous)) {
        Fail(Join(kpath, "t"), t == previous ? fmt::format("duplicate key time {}", t)
                                             : fmt::format("key times must increase: {} after {}", t, previous));
        continue;
      }
      previous = t;
      havePrevious = true;
      add(t, v);
    }
  }

  // Writes 'out' only once all three components have passed, and reports just the first bad one.
  void Vector(const json& j, std::string_view key, const std::string& path, Vector3& out) {
    const std::string vpath = Join(path, key);
    auto it = j.find(key);
    if (it == j.end()) {
      Fail(vpath, "missing");
      return;
    }
    if (!it->is_array() || it->size() != 3) {
      Fail(vpath, fmt::format("expected a list of 3 numbers, found {}", it->is_array() ? "another list" : KindOf(*it)));
      return;
    }
    float xyz[3] = {};
    for (size_t i = 0; i < 3; ++i) {
      const json& n = (*it)[i];
      if (!n.is_number()) {
        Fail(Index(vpath, i), fmt::format("expected a number, found {}", KindOf(n)));
        return;
      }
      const double value = n.get<double>();
      // The range is tested as a double because converting a value beyond float's range is
      // undefined.
      if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
        Fail(Index(vpath, i), fmt::format("{} is too large for a number here", n.dump()));
        return;
      }
      xyz[i] = static_cast<float>(value);
    }
    out = {xyz[0], xyz[1], xyz[2]};
  }

  // A negative length_ means no sound length was read. Every time then passes, so a single bad
  // length does not bring an error for each key and event. Both ends count as inside: with a
  // length of 2, times 0 and 2 pass and 2.1 fails.
  bool TimeInClip(float t, const std::string& path) {
    if (length_ < 0.0f || (t >= 0.0f && t <= length_)) return true;
    Fail(path, fmt::format("{} s is outside the clip (0 to {} s)", t, length_));
    return false;
  }

  void Event(const json& j, const std::string& path, AnimationEvent& e) {
    if (!Object(j, path, {"time", "function", "argument"})) return;
    const size_t before = errors_.size();
    Float(j, "time", path, e.time, true);
    if (errors_.size() == before) TimeInClip(e.time, Join(path, "time"));
    String(j, "function", path, e.functionName, true);
    // Reached with a report only for a present but empty string; a missing or mistyped function
    // was already reported by String.
    if (j.contains("function") && j["function"].is_string() && e.functionName.empty())
      Fail(Join(path, "function"), "an event needs a function name");
    auto it = j.find("argument");
    if (it == j.end()) return;
    // Whole numbers are tested first because is_number accepts them too. An argument of 3 is thus
    // stored as an int and 3.0 as a float.
    if (it->is_number_integer()) {
      int v = 0;
      Int(j, "argument", path, v);
      e.argument = v;
    } else if (it->is_number()) {
      float v = 0;
      Float(j, "argument", path, v);
      e.argument = v;
    } else if (it->is_string()) {
      e.argument = it->get<std::string>();
    } else if (it->is_boolean()) {
      e.argument = it->get<bool>();
    } else {
      Fail(Join(path, "argument"), fmt::format("expected a number, a string or true/false, found {}", KindOf(*it)));
    }
  }

  // Stays negative until Clip has read a sound length.
  float length_ = -1.0f;
};

}  // namespace

AnimationClipParseResult ParseAnimationClip(std::string_view text, std::string_view file) {
  AnimationClipParseResult result;
  ClipReader reader(file);
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    reader.Fail("", fmt::format("not valid JSON (at byte {})", e.byte));
  } catch (const json::exception& e) {
    reader.Fail("", fmt::format("not valid JSON: {}", e.what()));
  }
  auto clip = std::make_shared<AnimationClip>();
  // After a failed parse the document is null, and reading it would add a misleading "expected an
  // object" error.
  if (reader.Errors().empty()) reader.Clip(doc, *clip);
  // The stem drops folders and the last extension: "content/animations/Rifle_Idle.json" gives
  // "Rifle_Idle". An empty 'file' gives no stem, which also turns off the name match below.
  const std::string stem = file.empty() ? std::string() : std::filesystem::path(std::string(file)).stem().string();
  if (clip->name.empty())
    clip->name = stem;
  else if (!stem.empty() && clip->name != stem)
    reader.Fail("name", fmt::format("the clip '{}' must be in a file named '{}.json'", clip->name, clip->name));
  // The name can still be empty only when neither the text nor 'file' gave one; it is reported
  // only if nothing else went wrong.
  if (clip->name.empty() && reader.Errors().empty()) reader.Fail("name", "a clip needs a name");
  // Has to run while the clip is still mutable: it may flip key signs and fills the arcs, and the
  // result exposes the clip only as const.
  clip->Prepare();
  // Stable, so events with the same time keep their order from the file.
  std::stable_sort(clip->events.begin(), clip->events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  result.errors = std::move(reader.Errors());
  // Setting the clip only without errors is what lets Ok() test the pointer alone.
  if (result.errors.empty()) result.clip = std::move(clip);
  return result;
}

AnimationClipParseResult LoadAnimationClipFile(const std::string& path) {
  // Binary mode leaves line endings untranslated, so the byte position in a parse error matches
  // the file on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    AnimationClipParseResult result;
    result.errors.push_back({path, "", "cannot open the file"});
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseAnimationClip(text.str(), path);
}

}  // namespace bh
