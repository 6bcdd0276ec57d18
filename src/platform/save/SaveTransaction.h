#pragma once
// A scoped transaction on a preference store: every write between construction and Commit()
// reaches the disk as one commit. Leaving the scope without committing undoes those writes.
#include "platform/save/PreferenceStore.h"

namespace bh {

class SaveTransaction {
 public:
  explicit SaveTransaction(PreferenceStore& store) : store_(&store) { store_->BeginTransaction(); }
  ~SaveTransaction() {
    if (store_) store_->RollbackTransaction();
  }
  SaveTransaction(const SaveTransaction&) = delete;
  SaveTransaction& operator=(const SaveTransaction&) = delete;

  /// Commits; true when the writes are durable (see PreferenceStore::CommitTransaction).
  bool Commit() {
    PreferenceStore* store = store_;
    store_ = nullptr;
    return store ? store->CommitTransaction() : false;
  }

 private:
  PreferenceStore* store_;
};

}  // namespace bh
