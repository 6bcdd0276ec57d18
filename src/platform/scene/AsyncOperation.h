#pragma once
// The progress of a scene load or unload that completes at the end of a frame. Poll IsDone from
// a routine, or add a completion callback. Shared, so a caller may keep it as long as it likes.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/SceneRef.h"

namespace bh {

class AsyncOperation {
 public:
  /// Finished, whether it succeeded or failed.
  bool IsDone() const { return done_; }
  /// 0 when queued, 0.9 when loaded but waiting for allowSceneActivation, 1 when done.
  float Progress() const { return progress_; }
  /// While false, a load waits at 0.9 before building and showing its scene; queued operations behind it wait too.
  bool allowSceneActivation = true;
  /// Done without loading (unknown scene, a builder that failed, a refused unload).
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  /// The scene loaded or unloaded (invalid when it failed; an unloaded one reads as invalid too).
  const SceneRef& GetScene() const { return scene_; }
  /// Runs 'callback' once the operation is done; at once when it already is.
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

 private:
  friend class SceneManager;
  void Finish(SceneRef scene);
  void Fail(std::string error);

  bool done_ = false;
  bool failed_ = false;
  float progress_ = 0.0f;
  std::string error_;
  SceneRef scene_;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

}  // namespace bh
