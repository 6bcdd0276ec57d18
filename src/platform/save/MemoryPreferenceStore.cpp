/*
 * Typed reads go through Find and fall back to the default, and typed writes go through Put into
 * one map. Writes change the live map at once, even inside a transaction. The outermost
 * BeginTransaction copies the whole map, and a rollback moves that copy back.
 */
#include "platform/save/MemoryPreferenceStore.h"

#include <utility>

namespace bh {

const PreferenceValue* MemoryPreferenceStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

// No conversion between kinds: after SetFloat("a", 1.0f), GetInt("a", 5) returns 5, because get_if
// yields null for another alternative.
int32_t MemoryPreferenceStore::GetInt(std::string_view key, int32_t defaultValue) const {
  const PreferenceValue* value = Find(key);
  const int32_t* stored = value ? std::get_if<int32_t>(value) : nullptr;
  return stored ? *stored : defaultValue;
}

float MemoryPreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
  const PreferenceValue* value = Find(key);
  const float* stored = value ? std::get_if<float>(value) : nullptr;
  return stored ? *stored : defaultValue;
}

std::string MemoryPreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const PreferenceValue* value = Find(key);
  const std::string* stored = value ? std::get_if<std::string>(value) : nullptr;
  return stored ? *stored : std::string(defaultValue);
}

// Looks up by view first, so a std::string key is built just for a new entry. Assigning the
// variant replaces the old kind too.
void MemoryPreferenceStore::Put(std::string_view key, PreferenceValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

void MemoryPreferenceStore::SetInt(std::string_view key, int32_t value) { Put(key, value); }
void MemoryPreferenceStore::SetFloat(std::string_view key, float value) { Put(key, value); }
void MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

bool MemoryPreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void MemoryPreferenceStore::DeleteAll() { values_.clear(); }

void MemoryPreferenceStore::BeginTransaction() {
  if (depth_++ == 0) before_ = std::make_unique<Map>(values_);
}

bool MemoryPreferenceStore::CommitTransaction() {
  if (depth_ == 0) return false;
  // An inner commit keeps the copy: going from depth 2 to 1, a later rollback still undoes the
  // inner writes.
  if (--depth_ == 0) before_.reset();
  return true;
}

void MemoryPreferenceStore::RollbackTransaction() {
  if (depth_ == 0) return;
  // before_ is set whenever depth_ is above 0, so the dereference holds.
  values_ = std::move(*before_);
  before_.reset();
  depth_ = 0;
}

}  // namespace bh
