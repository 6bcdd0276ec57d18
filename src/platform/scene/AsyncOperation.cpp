/*
 * Runs each completion callback once, when the operation ends or immediately if it already has.
 */
#include "platform/scene/AsyncOperation.h"

namespace bh {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (done_)
    callback(*this);
  else
    completed_.push_back(std::move(callback));
}

void AsyncOperation::Finish(SceneRef scene) {
  scene_ = std::move(scene);
  done_ = true;
  progress_ = 1.0f;
  // A callback added during the loop runs directly, since done_ is set.
  auto callbacks = std::move(completed_);
  completed_.clear();
  for (auto& c : callbacks) c(*this);
}

void AsyncOperation::Fail(std::string error) {
  failed_ = true;
  error_ = std::move(error);
  Finish(SceneRef{});
}

}  // namespace bh
