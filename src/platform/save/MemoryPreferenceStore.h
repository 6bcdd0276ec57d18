#pragma once
// A preference store held in memory only: tests and runs that must not touch the disk.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform/save/PreferenceStore.h"

namespace bh {

/// One stored value; the alternative held is the key's kind.
using PreferenceValue = std::variant<int32_t, float, std::string>;

/// Keeps every key in one map. Not thread-safe: one game thread owns it. A transaction keeps a
/// copy of the map from its start, put back when it is rolled back.
class MemoryPreferenceStore final : public PreferenceStore {
 public:
  int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const override;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
  void SetInt(std::string_view key, int32_t value) override;
  void SetFloat(std::string_view key, float value) override;
  void SetString(std::string_view key, std::string_view value) override;
  void QueueInt(std::string_view key, int32_t value) override { SetInt(key, value); }
  void QueueString(std::string_view key, std::string_view value) override { SetString(key, value); }
  bool HasKey(std::string_view key) const override;
  void DeleteKey(std::string_view key) override;
  void DeleteAll() override;
  /// Nothing to flush.
  bool Save() override { return true; }
  void BeginTransaction() override;
  bool CommitTransaction() override;
  void RollbackTransaction() override;
  int TransactionDepth() const override { return depth_; }
  /// Memory never refuses a write.
  std::string WriteProblem() const override { return {}; }

  /// The value under 'key', or nullptr when missing. Valid until the next write.
  const PreferenceValue* Find(std::string_view key) const;
  /// Number of keys held.
  std::size_t Count() const { return values_.size(); }

 private:
  // Transparent hashing lets string_view lookups skip building a std::string.
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
  };
  using Map = std::unordered_map<std::string, PreferenceValue, KeyHash, std::equal_to<>>;
  void Put(std::string_view key, PreferenceValue value);

  Map values_;
  int depth_ = 0;
  // The map as it was when the outermost transaction began.
  std::unique_ptr<Map> before_;
};

}  // namespace bh
