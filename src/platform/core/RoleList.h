#pragma once
// The members of one role in one game: the enabled components whose class (or a base of it)
// declares that role, in the order they joined. The game keeps one list per role; components
// join and leave through the game's enable and disable path, never by hand.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace bh {

class Component;

/// Identifies a role type inside the process (the same number in every game).
using RoleId = uint32_t;

namespace detail {
inline std::atomic<RoleId> nextRoleId{0};
}  // namespace detail

/// The process-wide number of role type T, assigned on first use.
template <class T>
RoleId RoleIdOf() {
  static const RoleId id = detail::nextRoleId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

/// Whether class C itself (not only a base of it) declares a role with BH_REGISTERED_ROLE.
template <class C>
concept DeclaresRole = requires {
  typename C::RegisteredRole;
}
&&std::is_same_v<typename C::RegisteredRole, C>;

class RoleList {
 public:
  /// Appends 'member'; 'slot' is where the member keeps its place (updated when the list compacts).
  void Join(Component& member, int& slot);
  /// Removes the member at 'slot' (set to -1). Safe while the list is being walked.
  void Leave(int& slot);

  /// Slots walked by an iteration begun now (members joining later are past it).
  size_t Size() const { return entries_.size(); }
  /// The member at 'index', or null when it left.
  Component* At(size_t index) const { return entries_[index].member; }
  size_t Count() const { return entries_.size() - holes_; }

  /// An iteration is running: slots stay where they are until the last one ends.
  void BeginIteration();
  void EndIteration() { --iterating_; }

 private:
  struct Entry {
    Component* member;
    int* slot;
  };
  void Compact();

  std::vector<Entry> entries_;
  size_t holes_ = 0;
  int iterating_ = 0;
};

}  // namespace bh

/// Declares that the enabled instances of this class and of its subclasses are listed in their
/// game's registry for it (read with Registry<Type>).
#define BH_REGISTERED_ROLE(Type) \
 public:                         \
  using RegisteredRole = Type;
