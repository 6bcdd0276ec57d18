#pragma once
// Base of everything that lives in a game's object table (game objects and components), and the
// weak, generation-checked handles that refer to them across frames.
#include <cstdint>
#include <string>
#include <vector>

namespace bh {

class Game;
class ObjectTable;

/// Something with an identity in a game: a GameObject or a Component.
class Object {
 public:
  Object() = default;
  Object(const Object&) : Object() {}  // copies (used by spawning) get a fresh identity
  Object& operator=(const Object&) { return *this; }
  virtual ~Object();

  uint32_t InstanceIndex() const { return index_; }
  uint32_t InstanceGeneration() const { return generation_; }
  /// A number unique among the objects alive in this game.
  uint64_t GetInstanceID() const { return (static_cast<uint64_t>(generation_) << 32) | index_; }
  ObjectTable* Table() const { return table_; }

 private:
  friend class ObjectTable;
  ObjectTable* table_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

/// Slot table mapping (index, generation) to live objects; a destroyed object's slot gets a new
/// generation, so stale handles read as empty.
class ObjectTable {
 public:
  void Register(Object& obj);
  void Unregister(Object& obj);
  Object* Lookup(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.generation == generation ? s.object : nullptr;
  }
  size_t LiveCount() const { return slots_.size() - freeList_.size(); }

 private:
  struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeList_;
};

/// Weak reference to a GameObject or Component; reads as empty once the target is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(const T* obj) { Reset(obj); }

  void Reset(const T* obj = nullptr) {
    if (obj && obj->Table()) {
      table_ = obj->Table();
      index_ = obj->InstanceIndex();
      generation_ = obj->InstanceGeneration();
    } else {
      table_ = nullptr;
      index_ = generation_ = 0;
    }
  }
  T* Get() const { return table_ ? static_cast<T*>(table_->Lookup(index_, generation_)) : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Handle& o) const {
    return table_ == o.table_ && index_ == o.index_ && generation_ == o.generation_;
  }
  bool operator==(const T* p) const { return Get() == p; }
  /// True when the handle was set to an object that has since been destroyed.
  bool IsDestroyed() const { return table_ != nullptr && Get() == nullptr; }
  uint32_t Index() const { return index_; }

 private:
  ObjectTable* table_ = nullptr;
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace bh
