/*
 * Keeps three maps: defaults, overrides waiting for their time, and overrides in force.
 * SetDefaults has to run before StartFetch, because overrides are checked against the defaults
 * known at that moment and unknown keys are dropped. Accepted overrides wait until BeginFrame sees
 * the unscaled clock reach the due time, then take effect together. The getters go through one
 * lookup that prefers a fetched value to the default, and give the caller's fallback when the kind
 * does not fit.
 */
#include "platform/remote/RemoteConfig.h"

#include <fstream>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/Game.h"

namespace bh {

namespace {

using Values = std::map<std::string, RemoteConfig::Value, std::less<>>;

// Null, arrays and objects have no matching kind and return false, leaving 'out' untouched. 3
// becomes an int64_t and 3.0 a double, so the way a number is written decides its kind.
bool ToValue(const nlohmann::json& j, RemoteConfig::Value& out) {
  if (j.is_boolean())
    out = j.get<bool>();
  else if (j.is_number_integer())
    out = j.get<int64_t>();
  else if (j.is_number_float())
    out = j.get<double>();
  else if (j.is_string())
    out = j.get<std::string>();
  else
    return false;
  return true;
}

// The cases follow the order of the alternatives in RemoteConfig::Value; reordering the variant
// means reordering these.
const char* KindName(const RemoteConfig::Value& v) {
  switch (v.index()) {
    case 0:
      return "true or false";
    case 1:
      return "a whole number";
    case 2:
      return "a number";
    default:
      return "a text";
  }
}

// An override may replace a default of its own kind; a whole number also stands for a number.
bool SameKind(const RemoteConfig::Value& def, RemoteConfig::Value& value) {
  if (def.index() == value.index()) return true;
  if (std::holds_alternative<double>(def) && std::holds_alternative<int64_t>(value)) {
    // Converted in place, so the stored override keeps its default's kind: default 1.5 with
    // override 2 stores 2.0. The reverse, default 2 with override 2.5, is refused.
    value = static_cast<double>(std::get<int64_t>(value));
    return true;
  }
  return false;
}

bool ParseObject(std::string_view text, nlohmann::json& doc, std::string* error) {
  // With exceptions turned off, a syntax error comes back as a discarded value instead of a throw.
  doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    if (error) *error = "not valid JSON";
    return false;
  }
  if (!doc.is_object()) {
    if (error) *error = "expected a JSON object of \"key\": value";
    return false;
  }
  return true;
}

}  // namespace

RemoteConfig& RemoteConfig::Of(Game& game) {
  if (RemoteConfig* found = game.FindSystem<RemoteConfig>()) return *found;
  return *game.AddSystem(std::make_unique<RemoteConfig>(game));
}

bool RemoteConfig::SetDefaults(std::string_view json, std::string* error) {
  nlohmann::json doc;
  if (!ParseObject(json, doc, error)) return false;
  // Collected apart first, so a bad entry halfway through leaves defaults_ unchanged.
  Values read;
  for (auto& [key, j] : doc.items()) {
    Value v;
    if (!ToValue(j, v)) {
      if (error) *error = fmt::format("\"{}\": expected true/false, a number or a text, got {}", key, j.dump());
      return false;
    }
    read[key] = std::move(v);
  }
  // Merges into earlier defaults: a repeated key is replaced, other keys stay.
  for (auto& [key, v] : read) defaults_[key] = std::move(v);
  return true;
}

void RemoteConfig::StartFetch(std::string_view overridesJson, std::string source, double delaySeconds) {
  source_ = std::move(source);
  pending_.clear();
  fetched_ = false;
  // A negative delay counts as 0, so the values apply at the next BeginFrame. This is set before
  // the early returns below, so an empty or malformed text still completes its fetch.
  fetchAt_ = game_.Time().unscaledTime + std::max(delaySeconds, 0.0);
  if (overridesJson.empty()) return;
  Log& log = game_.GetLog();
  nlohmann::json doc;
  std::string why;
  if (!ParseObject(overridesJson, doc, &why)) {
    log.Warning(fmt::format("remote configuration: {} is malformed ({}); the defaults stand", source_, why));
    return;
  }
  // Each key is judged alone; a refused one does not hold back the rest.
  for (auto& [key, j] : doc.items()) {
    auto def = defaults_.find(key);
    if (def == defaults_.end()) {
      log.Warning(fmt::format("remote configuration: {}: unknown key \"{}\" ignored", source_, key));
      continue;
    }
    Value v;
    if (!ToValue(j, v) || !SameKind(def->second, v)) {
      log.Warning(fmt::format("remote configuration: {}: \"{}\" wants {}, got {}; its default stands", source_, key,
                              KindName(def->second), j.dump()));
      continue;
    }
    pending_[key] = std::move(v);
  }
}

void RemoteConfig::StartFetchFromFile(const std::string& path, double delaySeconds) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Empty text completes the fetch without overrides and without a second warning.
    StartFetch({}, path, delaySeconds);
    game_.GetLog().Warning(fmt::format("remote configuration: cannot read {}; the defaults stand", path));
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  // An empty file is as malformed as a broken one: it was meant to say something.
  StartFetch(body.empty() ? std::string_view(" ") : std::string_view(body), path, delaySeconds);
}

void RemoteConfig::BeginFrame() {
  // A negative fetchAt_ means no fetch was started. Started at 10.0 with a delay of 1.5, the
  // values apply in the first frame whose clock reads at least 11.5.
  if (fetched_ || fetchAt_ < 0 || game_.Time().unscaledTime < fetchAt_) return;
  // Replaces the previous fetch's values as a whole; keys absent from the new one return to their
  // defaults.
  fetchedValues_ = std::move(pending_);
  pending_.clear();
  fetched_ = true;
  if (!fetchedValues_.empty())
    game_.GetLog().Info(
        fmt::format("remote configuration: {} value(s) fetched from {}", fetchedValues_.size(), source_));
}

const RemoteConfig::Value* RemoteConfig::Find(std::string_view key) const {
  // Starting another fetch resets fetched_, so defaults are read until it completes, even for keys
  // overridden before.
  if (fetched_)
    if (auto it = fetchedValues_.find(key); it != fetchedValues_.end()) return &it->second;
  auto it = defaults_.find(key);
  return it == defaults_.end() ? nullptr : &it->second;
}

bool RemoteConfig::GetBool(std::string_view key, bool fallback) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<bool>(*v) ? std::get<bool>(*v) : fallback;
}

int64_t RemoteConfig::GetInt(std::string_view key, int64_t fallback) const {
  const Value* v = Find(key);
  // A double is not truncated: a stored 2.0 gives the fallback.
  return v && std::holds_alternative<int64_t>(*v) ? std::get<int64_t>(*v) : fallback;
}

double RemoteConfig::GetFloat(std::string_view key, double fallback) const {
  const Value* v = Find(key);
  if (!v) return fallback;
  if (std::holds_alternative<double>(*v)) return std::get<double>(*v);
  if (std::holds_alternative<int64_t>(*v)) return static_cast<double>(std::get<int64_t>(*v));
  return fallback;
}

std::string RemoteConfig::GetString(std::string_view key, std::string fallback) const {
  const Value* v = Find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::move(fallback);
}

}  // namespace bh
