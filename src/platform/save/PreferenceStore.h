#pragma once
// The key-value preference store that keeps everything the game remembers between runs.
// Each key holds one value of one kind: a 32-bit integer, a 32-bit float or a text.
#include <cstdint>
#include <string>
#include <string_view>

namespace bh {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  /// The stored integer, or 'defaultValue' when the key is missing or holds another kind.
  virtual int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const = 0;
  virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
  /// Writes replace the key's value and kind at once.
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  /// Makes every write so far durable. Stores that are durable on every write do nothing.
  virtual void Save() = 0;
};

}  // namespace bh
