/*
 * Gives objects a slot and generation while they live, and recycles the slot afterwards.
 */
#include "platform/core/Object.h"

namespace bh {

Object::~Object() {
  if (table_) table_->Unregister(*this);
}

void ObjectTable::Register(Object& obj) {
  if (obj.table_) return;
  uint32_t index;
  if (!freeList_.empty()) {
    index = freeList_.back();
    freeList_.pop_back();
  } else {
    index = static_cast<uint32_t>(slots_.size());
    slots_.push_back({});
  }
  slots_[index].object = &obj;
  obj.table_ = this;
  obj.index_ = index;
  obj.generation_ = slots_[index].generation;
}

void ObjectTable::Unregister(Object& obj) {
  if (obj.table_ != this) return;
  Slot& s = slots_[obj.index_];
  if (s.object == &obj) {
    s.object = nullptr;
    // A slot freed at generation 1 moves to 2, so a handle holding 1 finds nothing.
    ++s.generation;
    // On wrap-around, skips 0, the generation of an unregistered object.
    if (s.generation == 0) s.generation = 1;
    freeList_.push_back(obj.index_);
  }
  obj.table_ = nullptr;
}

}  // namespace bh
