#pragma once
// Reads authored values from JSON into fields described by their TypeInfo. References to other
// objects are collected and resolved once the whole file is built.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content/ContentError.h"
#include "platform/core/Reflection.h"

namespace bh {

class GameObject;

/// A reference field waiting for its target: a path inside the file or a prefab name.
struct PendingReference {
  void* address = nullptr;
  const TypeInfo* type = nullptr;
  std::string path;    // object path inside the file; empty with a prefab name
  std::string prefab;  // prefab name
  std::string where;   // the field's path, for errors
};

class FieldReader {
 public:
  FieldReader(std::string file, std::vector<PendingReference>& references)
      : file_(std::move(file)), references_(references) {}

  /// Reads 'json' into the value at 'address' of type 'type'; on failure fills 'error' and returns false.
  bool Read(const nlohmann::json& json, void* address, const TypeInfo& type, const std::string& where,
            ContentError& error);
  /// Reads the keys of a JSON object into a record's fields; keys in 'skip' are left to the caller.
  bool ReadFields(const nlohmann::json& json, void* owner, const TypeInfo& type, const std::string& where,
                  ContentError& error, const std::vector<std::string>& skip = {});

 private:
  bool Fail(ContentError& error, const std::string& where, std::string message);
  std::string file_;
  std::vector<PendingReference>& references_;
};

/// A JSON integer that fits an int; false for other values and integers out of range.
bool JsonToInt(const nlohmann::json& json, int& out);
/// A JSON number that fits a float; false for other values and numbers out of range.
bool JsonToFloat(const nlohmann::json& json, float& out);
/// A short name of a JSON value's kind, for messages.
const char* JsonKindName(const nlohmann::json& json);

}  // namespace bh
