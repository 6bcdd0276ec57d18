/*
 * Walks a JSON value and a TypeInfo together and writes the result straight into the memory of the
 * described field. Read chooses by field kind; records go through ReadFields, which calls Read for
 * each key, and lists call Read for each element, so nesting is handled by recursion. The first
 * failure ends the whole walk with the path of the bad value, and values written before it stay
 * written. References are queued with the field's address, so the owning object must not move
 * until they are resolved.
 */
#include "content/FieldReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace bh {

using nlohmann::json;

const char* JsonKindName(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number";
    case json::value_t::string:
      return "a text";
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    default:
      return "an unknown value";
  }
}

// Returns false so that a caller can report and leave in one statement.
bool FieldReader::Fail(ContentError& error, const std::string& where, std::string message) {
  error = {file_, where, std::move(message)};
  return false;
}

// The unsigned case is tested first because is_number_integer is also true for unsigned values,
// and reading those as int64_t can wrap: 18446744073709551615 would turn into -1 and pass the
// range test.
bool JsonToInt(const json& j, int& out) {
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())) return false;
  } else if (!j.is_number_integer()) {
    return false;
  } else if (j.get<int64_t>() < std::numeric_limits<int>::min() || j.get<int64_t>() > std::numeric_limits<int>::max()) {
    return false;
  }
  out = j.get<int>();
  return true;
}

// Integers are accepted too. The value is compared as a double before the cast, so 1e39 is refused
// instead of overflowing, and the negated test also refuses NaN.
bool JsonToFloat(const json& j, float& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(v);
  return true;
}

// Writes n consecutive floats from 'out', so callers passing the address of x rely on the vector's
// members lying next to each other in order. A list must have exactly n numbers. An object may
// leave components out: {"y": 2} with n = 3 gives 0, 2, 0. On failure some floats may already be
// changed.
static bool ReadFloats(const json& j, float* out, int n) {
  if (j.is_array()) {
    if (static_cast<int>(j.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
      if (!JsonToFloat(j[i], out[i])) return false;
    }
    return true;
  }
  if (j.is_object()) {
    static const char* names[] = {"x", "y", "z", "w"};
    for (auto& item : j.items()) {
      const std::string& key = item.key();
      // The search covers the first n names only, so "w" is an unknown key for a three-part
      // vector.
      auto it = std::find_if(names, names + n, [&](const char* nm) { return key == nm; });
      if (it == names + n || !JsonToFloat(item.value(), out[it - names])) return false;
    }
    for (int i = 0; i < n; ++i)
      if (!j.contains(names[i])) out[i] = 0.0f;
    return true;
  }
  return false;
}

bool FieldReader::Read(const json& j, void* address, const TypeInfo& type, const std::string& where,
                       ContentError& error) {
  switch (type.kind) {
    case FieldKind::Bool:
      if (!j.is_boolean()) return Fail(error, where, fmt::format("expected true or false, got {}", JsonKindName(j)));
      *static_cast<bool*>(address) = j.get<bool>();
      return true;
    case FieldKind::Int: {
      // Two tests give two messages: 3.5 and 3.0 are the wrong kind, while 3000000000 is an
      // integer that does not fit.
      if (!j.is_number_integer())
        return Fail(error, where, fmt::format("expected an integer, got {}", JsonKindName(j)));
      if (!JsonToInt(j, *static_cast<int*>(address)))
        return Fail(error, where, fmt::format("{} is out of range for an integer", j.dump()));
      return true;
    }
    case FieldKind::Float:
      if (!j.is_number()) return Fail(error, where, fmt::format("expected a number, got {}", JsonKindName(j)));
      if (!JsonToFloat(j, *static_cast<float*>(address)))
        return Fail(error, where, fmt::format("{} is out of range for a number", j.dump()));
      return true;
    case FieldKind::String:
      if (!j.is_string()) return Fail(error, where, fmt::format("expected a text, got {}", JsonKindName(j)));
      *static_cast<std::string*>(address) = j.get<std::string>();
      return true;
    case FieldKind::Vector2:
      if (!ReadFloats(j, &static_cast<Vector2*>(address)->x, 2)) return Fail(error, where, "expected [x, y]");
      return true;
    case FieldKind::Vector3:
      if (!ReadFloats(j, &static_cast<Vector3*>(address)->x, 3)) return Fail(error, where, "expected [x, y, z]");
      return true;
    case FieldKind::Vector4:
      if (!ReadFloats(j, &static_cast<Vector4*>(address)->x, 4)) return Fail(error, where, "expected [x, y, z, w]");
      return true;
    case FieldKind::Quaternion: {
      // Read into a local array first, so a bad angle leaves the rotation unchanged.
      float e[3];
      if (!ReadFloats(j, e, 3)) return Fail(error, where, "expected Euler angles [x, y, z] in degrees");
      *static_cast<Quaternion*>(address) = Quaternion::Euler(e[0], e[1], e[2]);
      return true;
    }
    case FieldKind::Color: {
      Color c;
      if (j.is_string()) {
        if (!Color::FromHex(j.get<std::string>().c_str(), c))
          return Fail(error, where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
      } else {
        // Alpha starts at 1 and stays there for a three-part list: [1, 0, 0] becomes 1, 0, 0, 1.
        // The size test also keeps ReadFloats within the four floats.
        float f[4] = {1, 1, 1, 1};
        bool ok = j.is_array() && (j.size() == 3 || j.size() == 4) && ReadFloats(j, f, static_cast<int>(j.size()));
        if (!ok) return Fail(error, where, "expected a colour \"#RRGGBB\" or [r, g, b, a]");
        c = {f[0], f[1], f[2], f[3]};
      }
      *static_cast<Color*>(address) = c;
      return true;
    }
    case FieldKind::Enum: {
      if (j.is_string()) {
        const EnumEntry* e = type.FindEnum(j.get<std::string>());
        if (!e) {
          std::string names;
          for (auto& en : type.enumEntries) names += (names.empty() ? "" : ", ") + std::string(en.name);
          return Fail(error, where,
                      fmt::format("'{}' is not a {} (one of: {})", j.get<std::string>(), type.name, names));
        }
        type.enumSet(address, e->value);
        return true;
      }
      if (j.is_number_integer()) {
        // A number is accepted only if it equals a declared entry, so a sum of two entries is
        // refused unless it is declared as well.
        int v = 0;
        bool known = JsonToInt(j, v) && std::any_of(type.enumEntries.begin(), type.enumEntries.end(),
                                                    [v](const EnumEntry& e) { return e.value == v; });
        if (!known) return Fail(error, where, fmt::format("{} is not a value of {}", j.dump(), type.name));
        type.enumSet(address, v);
        return true;
      }
      return Fail(error, where, fmt::format("expected a {} name, got {}", type.name, JsonKindName(j)));
    }
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
      // Null is applied at once. Other references are only queued, so success here means that the
      // form is right, not that the target exists, and the field is not set yet.
      PendingReference ref{address, &type, "", "", where};
      if (j.is_null()) {
        type.refSet(address, nullptr);
        return true;
      }
      if (j.is_string()) {
        // An empty path is refused because in a PendingReference it means that the prefab name is
        // used instead.
        ref.path = j.get<std::string>();
        if (ref.path.empty())
          return Fail(error, where, "expected an object path, got an empty text (use null for none)");
      } else if (j.is_object() && j.size() == 1 && j.contains("prefab") && j["prefab"].is_string()) {
        ref.prefab = j["prefab"].get<std::string>();
      } else {
        return Fail(error, where,
                    fmt::format("expected a reference (\"Path/To/Object\", {{\"prefab\": \"Name\"}} or null), got {}",
                                JsonKindName(j)));
      }
      references_.push_back(std::move(ref));
      return true;
    }
    case FieldKind::Record:
      if (!j.is_object())
        return Fail(error, where,
                    fmt::format("expected an object with the fields of {}, got {}", type.name, JsonKindName(j)));
      return ReadFields(j, address, type, where, error);
    case FieldKind::List: {
      if (!j.is_array()) return Fail(error, where, fmt::format("expected a list, got {}", JsonKindName(j)));
      // The list gets its full size before any element is read. Growing it step by step could move
      // the elements and leave queued references with stale addresses.
      type.listResize(address, j.size());
      for (size_t i = 0; i < j.size(); ++i)
        if (!Read(j[i], type.listAt(address, i), *type.element, fmt::format("{}[{}]", where, i), error)) return false;
      return true;
    }
  }
  return Fail(error, where, "unsupported field kind");
}

// A key with no matching field is an error, so a misspelt name does not pass unnoticed; a field
// with no key keeps the value it had. Paths grow with the nesting: "Patches" inside "levels[2]" is
// reported as "levels[2].Patches".
bool FieldReader::ReadFields(const json& j, void* owner, const TypeInfo& type, const std::string& where,
                             ContentError& error, const std::vector<std::string>& skip) {
  for (auto& [key, value] : j.items()) {
    // Skipped keys apply to this object only; nested records are read without the list.
    if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
    std::string fieldPath = where.empty() ? key : where + "." + key;
    const FieldInfo* f = type.FindField(key);
    if (!f) return Fail(error, fieldPath, fmt::format("{} has no field '{}'", type.name, key));
    if (!Read(value, f->Address(owner), *f->type, fieldPath, error)) return false;
  }
  return true;
}

}  // namespace bh
