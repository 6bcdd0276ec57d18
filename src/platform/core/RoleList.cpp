/*
 * Keeps members in join order, leaving null holes that are closed only when no walk is running.
 */
#include "platform/core/RoleList.h"

namespace bh {

void RoleList::Join(Component& member, int& slot) {
  // Of 10 entries, 6 holes trigger compaction, 5 do not.
  if (iterating_ == 0 && holes_ > entries_.size() / 2) Compact();
  slot = static_cast<int>(entries_.size());
  // Compact writes through this address, so the member's slot variable must not move.
  entries_.push_back({&member, &slot});
}

void RoleList::Leave(int& slot) {
  if (slot < 0) return;
  entries_[static_cast<size_t>(slot)] = {nullptr, nullptr};
  ++holes_;
  slot = -1;
}

void RoleList::BeginIteration() {
  if (iterating_ == 0 && holes_ > 0) Compact();
  ++iterating_;
}

void RoleList::Compact() {
  size_t w = 0;
  for (const Entry& e : entries_) {
    if (!e.member) continue;
    *e.slot = static_cast<int>(w);
    entries_[w++] = e;
  }
  entries_.resize(w);
  holes_ = 0;
}

}  // namespace bh
