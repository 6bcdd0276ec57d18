/*
 * Turns the JSON text of an animator controller into a resolved AnimatorController, or into a list
 * of errors. ParseAnimatorController parses the text, Reader walks the document from the root down
 * and copies each value into the matching struct, and Resolve then checks references and links
 * names to indices. Reader's methods don't stop the walk at a bad value, so one run can report
 * several mistakes, each with its own path. A controller is handed out only when all three steps
 * leave no error, so a half-filled one stays inside this code.
 */
#include "platform/animation/AnimatorControllerParser.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/animation/AnimationJsonReader.h"

namespace bh {

std::string AnimatorControllerParseResult::ErrorText() const {
  std::string s;
  for (const auto& e : errors) {
    // The break goes before each error but the first, so the text has no trailing newline and is
    // empty when there are no errors.
    if (!s.empty()) s += '\n';
    s += e.ToString();
  }
  return s;
}

namespace {

using json = nlohmann::json;
using animation_json::KindOf;

// The methods follow the nesting of the file: Controller calls Parameter and Layer, Layer calls
// State, State calls Event, Blend and Transition, and Transition calls Condition. Each gets the
// path of its own value for error messages and fills a struct that its caller has already made.
class Reader : public animation_json::AnimationJsonReader {
 public:
  using AnimationJsonReader::AnimationJsonReader;

  void Parameter(const json& j, const std::string& path, AnimatorControllerParameter& p) {
    if (!Object(j, path, {"name", "type", "default"})) return;
    String(j, "name", path, p.name, true);
    std::string type;
    String(j, "type", path, type, true);
    using T = AnimatorControllerParameterType;
    // The type has to be known before "default" is read, since it decides which field the default
    // goes to and which JSON type it must have.
    if (type == "Float")
      p.type = T::Float;
    else if (type == "Int")
      p.type = T::Int;
    else if (type == "Bool")
      p.type = T::Bool;
    else if (type == "Trigger")
      p.type = T::Trigger;
    else if (j.contains("type") && j["type"].is_string()) {
      // Reported only for a string that matches no type; a missing or non-string "type" leaves by
      // the last branch without a second message.
      Fail(Join(path, "type"), fmt::format("unknown type '{}' (Float, Int, Bool or Trigger)", type));
      return;
    } else
      return;
    if (!j.contains("default")) return;
    switch (p.type) {
      case T::Float:
        Float(j, "default", path, p.defaultFloat);
        break;
      case T::Int:
        Int(j, "default", path, p.defaultInt);
        break;
      case T::Bool:
        Bool(j, "default", path, p.defaultBool);
        break;
      case T::Trigger:
        Fail(Join(path, "default"), "a Trigger has no default");
        break;
    }
  }

  void Condition(const json& j, const std::string& path, AnimatorCondition& c) {
    if (!Object(j, path, {"parameter", "mode", "threshold"})) return;
    String(j, "parameter", path, c.parameter, true);
    std::string mode;
    String(j, "mode", path, mode, true);
    using M = AnimatorConditionMode;
    if (mode == "If")
      c.mode = M::If;
    else if (mode == "IfNot")
      c.mode = M::IfNot;
    else if (mode == "Greater")
      c.mode = M::Greater;
    else if (mode == "Less")
      c.mode = M::Less;
    else if (mode == "Equals")
      c.mode = M::Equals;
    else if (mode == "NotEqual")
      c.mode = M::NotEqual;
    else if (j.contains("mode") && j["mode"].is_string())
      Fail(Join(path, "mode"), fmt::format("unknown mode '{}' (If, IfNot, Greater, Less, Equals or NotEqual)", mode));
    // A comparing mode must have a threshold, while If and IfNot must not: "Greater" without one
    // is an error, and so is "If" with "threshold": 1.
    const bool compares = c.mode != M::If && c.mode != M::IfNot;
    if (compares)
      Float(j, "threshold", path, c.threshold, true);
    else if (j.contains("threshold"))
      Fail(Join(path, "threshold"), fmt::format("'{}' takes no threshold", mode));
  }

  void Transition(const json& j, const std::string& path, AnimatorStateTransition& t, bool fromAnyState) {
    // The two key lists differ only in "canTransitionToSelf", so a state's own transition that
    // carries this key is refused instead of having it ignored.
    if (fromAnyState) {
      if (!Object(j, path,
                  {"to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                   "consumeTriggers", "canTransitionToSelf"}))
        return;
    } else if (!Object(j, path,
                       {"to", "conditions", "hasExitTime", "exitTime", "duration", "fixedDuration", "offset",
                        "consumeTriggers"})) {
      return;
    }
    String(j, "to", path, t.destination, true);
    if (const json* conds = List(j, "conditions", path, false)) {
      const std::string cpath = Join(path, "conditions");
      // Sized first and filled in place, so element i matches entry i of the JSON list and the
      // path in its errors.
      t.conditions.resize(conds->size());
      for (size_t i = 0; i < conds->size(); ++i) Condition((*conds)[i], Index(cpath, i), t.conditions[i]);
    }
    Bool(j, "hasExitTime", path, t.hasExitTime);
    Float(j, "exitTime", path, t.exitTime);
    Float(j, "duration", path, t.duration);
    Bool(j, "fixedDuration", path, t.hasFixedDuration);
    Float(j, "offset", path, t.offset);
    Bool(j, "consumeTriggers", path, t.consumeTriggers);
    // For a state's own transition the key can't be present here, so the field keeps its default
    // of true.
    Bool(j, "canTransitionToSelf", path, t.canTransitionToSelf);
  }

  void Event(const json& j, const std::string& path, AnimationEvent& e) {
    if (!Object(j, path, {"time", "function", "int", "float", "string"})) return;
    Float(j, "time", path, e.time, true);
    String(j, "function", path, e.functionName, true);
    // Counts the argument keys present. With none the argument stays monostate; with "int" and
    // "string" together the count is 2 and the event is refused below.
    int given = 0;
    if (j.contains("int")) {
      int v = 0;
      Int(j, "int", path, v);
      e.argument = v;
      ++given;
    }
    if (j.contains("float")) {
      float v = 0;
      Float(j, "float", path, v);
      e.argument = v;
      ++given;
    }
    if (j.contains("string")) {
      std::string v;
      String(j, "string", path, v);
      e.argument = v;
      ++given;
    }
    if (given > 1) Fail(path, "an event takes at most one of \"int\", \"float\" and \"string\"");
  }

  void State(const json& j, const std::string& path, AnimatorState& s) {
    if (!Object(j, path,
                {"name", "tag", "clip", "blend", "length", "loop", "speed", "speedParameter", "events", "transitions"}))
      return;
    String(j, "name", path, s.name, true);
    String(j, "tag", path, s.tag);
    String(j, "clip", path, s.clip);
    if (auto it = j.find("blend"); it != j.end()) Blend(*it, Join(path, "blend"), s.blend);
    // Records whether the key is there, not its value: an authored "length": 1.0 would otherwise
    // look the same as the default 1.0, which stands for taking the clip's length. "loop" is
    // treated alike below.
    s.lengthAuthored = j.contains("length");
    Float(j, "length", path, s.length);
    s.loopAuthored = j.contains("loop");
    Bool(j, "loop", path, s.loop);
    Float(j, "speed", path, s.speed);
    String(j, "speedParameter", path, s.speedParameter);
    if (const json* events = List(j, "events", path, false)) {
      const std::string epath = Join(path, "events");
      s.events.resize(events->size());
      for (size_t i = 0; i < events->size(); ++i) Event((*events)[i], Index(epath, i), s.events[i]);
    }
    if (const json* ts = List(j, "transitions", path, false)) {
      const std::string tpath = Join(path, "transitions");
      s.transitions.resize(ts->size());
      for (size_t i = 0; i < ts->size(); ++i) Transition((*ts)[i], Index(tpath, i), s.transitions[i], false);
    }
  }

  // Unlike Mask, this gets the path of the blend itself. The order of the thresholds isn't checked
  // here.
  void Blend(const json& j, const std::string& path, BlendTree1D& b) {
    if (!Object(j, path, {"parameter", "motions"})) return;
    String(j, "parameter", path, b.parameter, true);
    if (const json* motions = List(j, "motions", path, true)) {
      const std::string mpath = Join(path, "motions");
      b.motions.resize(motions->size());
      for (size_t i = 0; i < motions->size(); ++i) {
        const json& m = (*motions)[i];
        const std::string ipath = Index(mpath, i);
        // A malformed motion is passed over, but the ones after it are still read so that their
        // errors show up in the same run.
        if (!Object(m, ipath, {"clip", "threshold"})) continue;
        String(m, "clip", ipath, b.motions[i].clip, true);
        Float(m, "threshold", ipath, b.motions[i].threshold, true);
      }
    }
  }

  // 'path' is the layer's path; the "mask" part is added here.
  void Mask(const json& j, const std::string& path, std::vector<std::string>& mask) {
    const std::string mpath = Join(path, "mask");
    if (!j.is_array()) {
      Fail(mpath, fmt::format("expected a list of bone names, found {}", KindOf(j)));
      return;
    }
    for (size_t i = 0; i < j.size(); ++i) {
      // Only strings are appended, so after a bad entry the positions in 'mask' no longer match
      // the JSON; the error path uses the JSON index. Names aren't looked up in the skeleton at
      // this point.
      if (j[i].is_string())
        mask.push_back(j[i].get<std::string>());
      else
        Fail(Index(mpath, i), fmt::format("expected a bone name, found {}", KindOf(j[i])));
    }
  }

  void Layer(const json& j, const std::string& path, AnimatorControllerLayer& layer) {
    if (!Object(j, path, {"name", "weight", "mask", "defaultState", "states", "anyState"})) return;
    String(j, "name", path, layer.name, true);
    Float(j, "weight", path, layer.defaultWeight);
    if (auto it = j.find("mask"); it != j.end()) Mask(*it, path, layer.mask);
    String(j, "defaultState", path, layer.defaultState);
    // The state list is required, while "anyState" below may be left out.
    if (const json* states = List(j, "states", path, true)) {
      const std::string spath = Join(path, "states");
      layer.states.resize(states->size());
      for (size_t i = 0; i < states->size(); ++i) State((*states)[i], Index(spath, i), layer.states[i]);
    }
    if (const json* any = List(j, "anyState", path, false)) {
      const std::string apath = Join(path, "anyState");
      layer.anyStateTransitions.resize(any->size());
      for (size_t i = 0; i < any->size(); ++i)
        Transition((*any)[i], Index(apath, i), layer.anyStateTransitions[i], true);
    }
  }

  // The root has an empty path, so paths inside the file start directly with "parameters[0]" or
  // "layers[0]".
  void Controller(const json& j, AnimatorController& c) {
    if (!Object(j, "", {"name", "parameters", "layers"})) return;
    // The name isn't required here because ParseAnimatorController can take it from the file name.
    String(j, "name", "", c.name);
    if (const json* params = List(j, "parameters", "", false)) {
      c.parameters.resize(params->size());
      for (size_t i = 0; i < params->size(); ++i) Parameter((*params)[i], Index("parameters", i), c.parameters[i]);
    }
    if (const json* layers = List(j, "layers", "", true)) {
      c.layers.resize(layers->size());
      for (size_t i = 0; i < layers->size(); ++i) Layer((*layers)[i], Index("layers", i), c.layers[i]);
    }
  }
};

}  // namespace

AnimatorControllerParseResult ParseAnimatorController(std::string_view text, std::string_view file) {
  AnimatorControllerParseResult result;
  Reader reader(file);
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    // parse_error derives from json::exception, so its handler must come first; otherwise the
    // general one would catch it and the byte position would not be reported this way.
    reader.Fail("", fmt::format("not valid JSON (at byte {})", e.byte));
    result.errors = std::move(reader.Errors());
    return result;
  } catch (const json::exception& e) {
    // A number too large for a double (1e999).
    reader.Fail("", fmt::format("not valid JSON: {}", e.what()));
    result.errors = std::move(reader.Errors());
    return result;
  }
  // Held as non-const while it is filled and resolved; it becomes a pointer to const when it is
  // moved into the result.
  auto controller = std::make_shared<AnimatorController>();
  reader.Controller(doc, *controller);
  // "content/soldier.json" gives "soldier", and "a.b.json" gives "a.b" since only the last
  // extension is dropped. This comes before Resolve, so the controller has its final name by then.
  if (controller->name.empty() && !file.empty())
    controller->name = std::filesystem::path(std::string(file)).stem().string();
  result.errors = std::move(reader.Errors());
  // Reference checks only make sense on a structurally sound file.
  if (result.errors.empty()) result.errors = controller->Resolve(file);
  // Set only when the list is empty, which is what lets Ok() test the pointer alone.
  if (result.errors.empty()) result.controller = std::move(controller);
  return result;
}

AnimatorControllerParseResult LoadAnimatorControllerFile(const std::string& path) {
  // Binary mode keeps the bytes as they are on disk, so the byte position in a syntax error fits
  // the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    AnimatorControllerParseResult result;
    result.errors.push_back({path, "", "cannot open the file"});
    return result;
  }
  std::ostringstream text;
  // An empty file leaves the text empty, and the parser then reports it as invalid JSON.
  text << in.rdbuf();
  return ParseAnimatorController(text.str(), path);
}

}  // namespace bh
