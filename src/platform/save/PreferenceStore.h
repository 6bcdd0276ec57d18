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
  /// Writes replace the key's value and kind at once. Reads see a write as soon as it is made.
  /// Outside a transaction a write is durable when it returns (or reported as failed and kept for
  /// a retry); inside one it becomes durable with the transaction's commit.
  virtual void SetInt(std::string_view key, int32_t value) = 0;
  virtual void SetFloat(std::string_view key, float value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;
  /// Writes like SetInt/SetString without waiting for the disk: for values that change during
  /// play (counters). The value is committed off the calling thread, after every earlier write,
  /// within a fraction of a second.
  virtual void QueueInt(std::string_view key, int32_t value) = 0;
  virtual void QueueString(std::string_view key, std::string_view value) = 0;
  virtual bool HasKey(std::string_view key) const = 0;
  virtual void DeleteKey(std::string_view key) = 0;
  virtual void DeleteAll() = 0;
  /// Makes every write so far durable; false when some could not reach the disk (they are kept
  /// and retried).
  virtual bool Save() = 0;

  /// Starts a transaction: the writes until the matching CommitTransaction reach the disk as one
  /// commit, all of them or none. Transactions nest; only the outermost one commits.
  virtual void BeginTransaction() = 0;
  /// Ends the innermost transaction. The outermost one returns once its writes are durable: true
  /// when they are, false when the disk refused them (they are kept pending and retried).
  virtual bool CommitTransaction() = 0;
  /// Abandons the outermost transaction in progress (from any depth): every write made in it is
  /// undone, in the reads too.
  virtual void RollbackTransaction() = 0;
  /// Nesting depth of the transaction in progress; 0 outside one.
  virtual int TransactionDepth() const = 0;

  /// Empty while every write made is on the disk or on its way there; otherwise what keeps the
  /// writes from reaching the disk (they are pending and retried until it clears).
  virtual std::string WriteProblem() const = 0;
};

}  // namespace bh
