#pragma once
// Reading a game's registry for a role: the enabled components of a class declared with
// BH_REGISTERED_ROLE (and of its subclasses), in the order they joined. Actors find each other
// here instead of searching the scene.
//
//   for (WaveEnemy* e : Registry<WaveEnemy>(game)) ...
//   if (LevelPlayer* p = Registry<LevelPlayer>(game).First()) ...
//
// Walking is safe while members join or leave: a member that leaves before the walk reaches it
// is skipped, one that joins during the walk is not visited by it.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Game.h"
#include "platform/core/RoleList.h"

namespace bh {

template <class T>
class Registry {
  static_assert(DeclaresRole<T>, "Registry<T> needs a class declared with BH_REGISTERED_ROLE");

 public:
  explicit Registry(Game& game = Game::Current()) : list_(game.Roles(RoleIdOf<T>())) { list_.BeginIteration(); }
  ~Registry() { list_.EndIteration(); }
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  class Iterator {
   public:
    Iterator(const RoleList& list, size_t index, size_t end) : list_(&list), index_(index), end_(end) { Skip(); }
    T* operator*() const { return static_cast<T*>(list_->At(index_)); }
    Iterator& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& o) const { return Done() == o.Done() && (Done() || index_ == o.index_); }

   private:
    bool Done() const { return index_ >= end_; }
    void Skip() {
      while (index_ < end_ && !list_->At(index_)) ++index_;
    }
    const RoleList* list_;
    size_t index_;
    size_t end_;
  };

  /// Walks the members present when the walk begins.
  Iterator begin() const { return Iterator(list_, 0, list_.Size()); }
  Iterator end() const { return Iterator(list_, 0, 0); }

  /// The member that joined first, or null when there is none.
  T* First() const {
    for (size_t i = 0; i < list_.Size(); ++i)
      if (Component* c = list_.At(i)) return static_cast<T*>(c);
    return nullptr;
  }
  size_t Count() const { return list_.Count(); }
  bool Empty() const { return list_.Count() == 0; }
  /// A copy of the members, for callers that keep them past the walk.
  std::vector<T*> ToVector() const {
    std::vector<T*> out;
    out.reserve(Count());
    for (T* t : *this) out.push_back(t);
    return out;
  }

 private:
  RoleList& list_;
};

}  // namespace bh
