/*
 * Turns JSON text into an AnimatorController, collecting as many errors as it can in one pass
 * instead of stopping at the first. A Reader descends from Controller through Layer and State to
 * Transition, Condition and Event, filling preallocated objects in place and carrying a path
 * string that says where in the file it is. Problems go to one shared error list, and reading
 * continues past them, so a half-filled controller can exist for a while. ParseAnimatorController
 * runs Resolve once that list is empty, and hands the controller out if Resolve reports nothing
 * either.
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

namespace bh {

// The line break goes in before an error that has text ahead of it, so one error gives no break
// and the result has none at its end.
std::string AnimatorControllerParseResult::ErrorText() const {
  std::string s;
  for (const auto& e : errors) {
    if (!s.empty()) s += '\n';
    s += e.ToString();
  }
  return s;
}

namespace {

using json = nlohmann::json;

// Words the type found for "expected X, found Y" messages. The parser stores non-negative and
// negative whole numbers as different types, so both map to the same words, while 2.0 is a float
// and reads as "a number".
const char* KindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::object:
      return "an object";
    case json::value_t::array:
      return "a list";
    case json::value_t::string:
      return "a string";
    case json::value_t::boolean:
      return "true/false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "a whole number";
    case json::value_t::number_float:
      return "a number";
    default:
      return "something else";
  }
}

// Holds the file name and the errors of one parse. The value readers leave their output untouched
// when a key is absent or its value is refused, so the defaults of the target structs survive.
// Callers need not check for success, because a single recorded error is enough to withhold the
// whole controller.
class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  void Fail(const std::string& path, std::string message) { errors_.push_back({file_, path, std::move(message)}); }
  std::vector<AnimatorControllerError>& Errors() { return errors_; }

  // An empty path means the top of the document: Join("", "name") gives "name", while
  // Join("layers[0]", "name") gives "layers[0].name".
  static std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
  static std::string Index(const std::string& path, size_t i) { return fmt::format("{}[{}]", path, i); }

  /// True when j is an object with only the given keys (each other key is reported).
  bool Object(const json& j, const std::string& path, std::initializer_list<std::string_view> keys) {
    // Returning false tells the caller to give up on this element, since key lookups on a
    // non-object make no sense. An unknown key further down is reported but still returns true, so
    // the known keys beside it are read and their errors show up in the same run. A new key must
    // be added to the caller's list as well as being read.
    if (!j.is_object()) {
      Fail(path.empty() ? std::string("(top)") : path, fmt::format("expected an object, found {}", KindOf(j)));
      return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (std::string_view k : keys) known = known || it.key() == k;
      if (!known) Fail(Join(path, it.key()), "unknown key");
    }
    return true;
  }

  /// The list at j[key] (null when absent or not a list; the latter is reported).
  const json* List(const json& j, std::string_view key, const std::string& path, bool required) {
    // A key whose value is null counts as present: "states": null is reported as "expected a list,
    // found null", not as "missing".
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(Join(path, key), "missing");
      return nullptr;
    }
    if (!it->is_array()) {
      Fail(Join(path, key), fmt::format("expected a list, found {}", KindOf(*it)));
      return nullptr;
    }
    return &*it;
  }

  void String(const json& j, std::string_view key, const std::string& path, std::string& out, bool required = false) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(Join(path, key), "missing");
      return;
    }
    if (!it->is_string()) {
      Fail(Join(path, key), fmt::format("expected a string, found {}", KindOf(*it)));
      return;
    }
    // Reached for a real string, which may be empty; "required" demands that the key is there, not
    // that its text has content.
    out = it->get<std::string>();
  }

  void Float(const json& j, std::string_view key, const std::string& path, float& out, bool required = false) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(Join(path, key), "missing");
      return;
    }
    if (!it->is_number()) {
      Fail(Join(path, key), fmt::format("expected a number, found {}", KindOf(*it)));
      return;
    }
    // The range is tested as a double, because converting a value beyond float's range is
    // undefined. For example 1e39 is a valid double but exceeds the float maximum of about 3.4e38,
    // so it is refused. Whole numbers are accepted too.
    const double value = it->get<double>();
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
      Fail(Join(path, key), fmt::format("{} is too large for a number here", it->dump()));
      return;
    }
    out = static_cast<float>(value);
  }

  void Int(const json& j, std::string_view key, const std::string& path, int& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_number_integer()) {
      Fail(Join(path, key), fmt::format("expected a whole number, found {}", KindOf(*it)));
      return;
    }
    // Signed and unsigned values need separate comparisons, as mixing them would convert negatives
    // to huge numbers. 3000000000 is stored unsigned and fails against 2147483647; -5 is stored
    // signed and passes both bounds. The check must precede the narrowing get<int>, which does not
    // report overflow.
    const bool fits = it->is_number_unsigned()
                          ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                          : it->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                it->get<int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) {
      Fail(Join(path, key), fmt::format("{} is too large for a whole number here", it->dump()));
      return;
    }
    out = it->get<int>();
  }

  void Bool(const json& j, std::string_view key, const std::string& path, bool& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_boolean()) {
      Fail(Join(path, key), fmt::format("expected true or false, found {}", KindOf(*it)));
      return;
    }
    out = it->get<bool>();
  }

  // The type has to be known before the default can be read, because it decides which of the
  // default fields is filled and which JSON type is accepted. The order of the keys in the file
  // does not matter.
  void Parameter(const json& j, const std::string& path, AnimatorControllerParameter& p) {
    if (!Object(j, path, {"name", "type", "default"})) return;
    String(j, "name", path, p.name, true);
    std::string type;
    String(j, "type", path, type, true);
    using T = AnimatorControllerParameterType;
    // If the key is missing or not a string, String has already reported it and the chain ends
    // quietly, which avoids a second error for the same mistake. The contains test comes first
    // because indexing a const JSON object needs an existing key.
    if (type == "Float")
      p.type = T::Float;
    else if (type == "Int")
      p.type = T::Int;
    else if (type == "Bool")
      p.type = T::Bool;
    else if (type == "Trigger")
      p.type = T::Trigger;
    else if (j.contains("type") && j["type"].is_string()) {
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
        // Having the key at all is the error here, whatever its value, so even "default": false is
        // refused for a Trigger.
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
    const bool compares = c.mode != M::If && c.mode != M::IfNot;
    // The four comparing modes demand a threshold, while If and IfNot refuse one. So {"mode":
    // "Greater"} reports a missing threshold, and {"mode": "If", "threshold": 1} reports one too
    // many.
    if (compares)
      Float(j, "threshold", path, c.threshold, true);
    else if (j.contains("threshold"))
      Fail(Join(path, "threshold"), fmt::format("'{}' takes no threshold", mode));
  }

  void Transition(const json& j, const std::string& path, AnimatorStateTransition& t, bool fromAnyState) {
    // The two key lists differ in canTransitionToSelf, which is accepted for anyState entries
    // alone. A key added for both kinds of transition must go into both lists.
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
      // The list is sized once, before the loop, so the references passed down stay valid while
      // nested elements are filled. Element i also matches index i of the JSON list, which keeps
      // error paths such as "conditions[1]" correct. The other lists are filled in the same way.
      t.conditions.resize(conds->size());
      for (size_t i = 0; i < conds->size(); ++i) Condition((*conds)[i], Index(cpath, i), t.conditions[i]);
    }
    Bool(j, "hasExitTime", path, t.hasExitTime);
    Float(j, "exitTime", path, t.exitTime);
    Float(j, "duration", path, t.duration);
    Bool(j, "fixedDuration", path, t.hasFixedDuration);
    Float(j, "offset", path, t.offset);
    Bool(j, "consumeTriggers", path, t.consumeTriggers);
    // For a state's own transition this key has already been reported as unknown, so reading it
    // here cannot let it through.
    Bool(j, "canTransitionToSelf", path, t.canTransitionToSelf);
  }

  void Event(const json& j, const std::string& path, AnimationEvent& e) {
    if (!Object(j, path, {"time", "function", "int", "float", "string"})) return;
    Float(j, "time", path, e.time, true);
    String(j, "function", path, e.functionName, true);
    // Counts the keys present, not the values that could be read. An event with "int": 1 and
    // "float": 2 reaches 2 and is reported at the event's own path, since neither key alone is
    // wrong. With none of the three keys, the argument keeps its default.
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
    if (!Object(j, path, {"name", "tag", "clip", "length", "loop", "speed", "speedParameter", "events", "transitions"}))
      return;
    String(j, "name", path, s.name, true);
    String(j, "tag", path, s.tag);
    String(j, "clip", path, s.clip);
    Float(j, "length", path, s.length);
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

  void Layer(const json& j, const std::string& path, AnimatorControllerLayer& layer) {
    if (!Object(j, path, {"name", "weight", "defaultState", "states", "anyState"})) return;
    String(j, "name", path, layer.name, true);
    Float(j, "weight", path, layer.defaultWeight);
    String(j, "defaultState", path, layer.defaultState);
    // The states key must exist, though an empty list passes at this stage; anyState may be left
    // out.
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

  void Controller(const json& j, AnimatorController& c) {
    // The empty path marks the top level, which Object shows as "(top)" if the document is, say, a
    // list.
    if (!Object(j, "", {"name", "parameters", "layers"})) return;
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

 private:
  std::string file_;
  std::vector<AnimatorControllerError> errors_;
};

}  // namespace

AnimatorControllerParseResult ParseAnimatorController(std::string_view text, std::string_view file) {
  AnimatorControllerParseResult result;
  Reader reader(file);
  json doc;
  try {
    doc = json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    reader.Fail("", fmt::format("not valid JSON (at byte {})", e.byte));
    result.errors = std::move(reader.Errors());
    return result;
  } catch (const json::exception& e) {
    // A number too large for a double (1e999).
    reader.Fail("", fmt::format("not valid JSON: {}", e.what()));
    result.errors = std::move(reader.Errors());
    return result;
  }
  auto controller = std::make_shared<AnimatorController>();
  reader.Controller(doc, *controller);
  // An empty name counts the same as a missing one. For "anims/soldier.json" the stem gives
  // "soldier"; with no file name either, the name stays empty.
  if (controller->name.empty() && !file.empty())
    controller->name = std::filesystem::path(std::string(file)).stem().string();
  // The reader's errors must be moved into the result before the next test, which looks at the
  // result to decide whether Resolve may run.
  result.errors = std::move(reader.Errors());
  // Reference checks only make sense on a structurally sound file.
  if (result.errors.empty()) result.errors = controller->Resolve(file);
  // Ok() looks at this pointer, so it is set on full success alone; otherwise the controller is
  // freed on return.
  if (result.errors.empty()) result.controller = std::move(controller);
  return result;
}

AnimatorControllerParseResult LoadAnimatorControllerFile(const std::string& path) {
  // Binary mode keeps line ends unconverted, so the byte position in a syntax error matches the
  // file on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    AnimatorControllerParseResult result;
    result.errors.push_back({path, "", "cannot open the file"});
    return result;
  }
  std::ostringstream text;
  // An empty file yields empty text, which the parser then reports as invalid JSON.
  text << in.rdbuf();
  return ParseAnimatorController(text.str(), path);
}

}  // namespace bh
