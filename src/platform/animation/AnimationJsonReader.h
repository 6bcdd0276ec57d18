/*
 * Gives parsers a base class that reads typed fields from a JSON object and collects errors
 * instead of throwing them. A parser calls Object to check the shape, then the field readers with
 * the same path, building longer paths with Join and Index as it goes deeper. The field readers
 * return no status: a failure adds to the shared error list and leaves the output as it was.
 * Callers that must know whether a read worked compare the error count before and after.
 */
#pragma once
// Reading helpers shared by the animation file parsers (controllers, clips): typed fields with
// range checks, and errors that name the file and the path inside it.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/animation/AnimatorController.h"

namespace bh::animation_json {

using json = nlohmann::json;

/// How an error names a value's type.
inline const char* KindOf(const nlohmann::json& j) {
  // Both integer types share one wording because the library stores signed and unsigned whole
  // numbers as separate types.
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

// Base for a parser of one file; the error list grows over the reader's whole life, so each file
// needs a fresh reader.
class AnimationJsonReader {
 public:
  explicit AnimationJsonReader(std::string_view file) : file_(file) {}

  void Fail(const std::string& path, std::string message) { errors_.push_back({file_, path, std::move(message)}); }
  // Returned as a mutable reference so the parser can move the list into its result once reading
  // is done.
  std::vector<AnimatorControllerError>& Errors() { return errors_; }

  // At the top level the path is empty and the key stands alone, without a leading dot: "" and
  // "length" give "length", while "events[2]" and "time" give "events[2].time".
  static std::string Join(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
  }
  static std::string Index(const std::string& path, size_t i) { return fmt::format("{}[{}]", path, i); }

  /// True when j is an object with only the given keys (each other key is reported).
  bool Object(const json& j, const std::string& path, std::initializer_list<std::string_view> keys) {
    if (!j.is_object()) {
      Fail(path.empty() ? std::string("(top)") : path, fmt::format("expected an object, found {}", KindOf(j)));
      return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (std::string_view k : keys) known = known || it.key() == k;
      // An unknown key is an error but does not make the result false, so the caller goes on to
      // read the known fields and report their faults as well.
      if (!known) Fail(Join(path, it.key()), "unknown key");
    }
    return true;
  }

  /// The list at j[key] (null when absent or not a list; the latter is reported).
  const json* List(const json& j, std::string_view key, const std::string& path, bool required) {
    auto it = j.find(key);
    if (it == j.end()) {
      if (required) Fail(Join(path, key), "missing");
      return nullptr;
    }
    if (!it->is_array()) {
      Fail(Join(path, key), fmt::format("expected a list, found {}", KindOf(*it)));
      return nullptr;
    }
    // Points into j itself, so it is valid only while that document lives unchanged.
    return &*it;
  }

  // An absent optional field is no error and leaves 'out' alone, so the value the caller put there
  // serves as the default.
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
    const double value = it->get<double>();
    // Compared as a double, before narrowing, since an out-of-range conversion to float is
    // undefined; 1e39 is refused here. The negated form would refuse NaN too.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) {
      Fail(Join(path, key), fmt::format("{} is too large for a number here", it->dump()));
      return;
    }
    out = static_cast<float>(value);
  }

  void Int(const json& j, std::string_view key, const std::string& path, int& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    // Goes by how the number is written: 3 is accepted, 3.0 is stored as a floating-point value
    // and refused.
    if (!it->is_number_integer()) {
      Fail(Join(path, key), fmt::format("expected a whole number, found {}", KindOf(*it)));
      return;
    }
    // Unsigned values are compared as unsigned, because 18446744073709551615 read as int64_t would
    // turn into -1 and seem to fit. 3000000000 takes this branch and fails against 2147483647; -5
    // takes the signed branch and passes.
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
    // Numbers are not converted: 0 and 1 are refused.
    if (!it->is_boolean()) {
      Fail(Join(path, key), fmt::format("expected true or false, found {}", KindOf(*it)));
      return;
    }
    out = it->get<bool>();
  }

 protected:
  // A copy of the name, so the caller's string_view need not outlive the constructor.
  std::string file_;
  std::vector<AnimatorControllerError> errors_;
};

}  // namespace bh::animation_json
