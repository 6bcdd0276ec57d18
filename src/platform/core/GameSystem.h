#pragma once
// An engine service that takes part in the frame (physics, navigation, animation, cameras, input,
// audio, tweens...). The game calls each hook at its place in the frame order:
//   input -> fixed steps -> Update -> scheduled calls -> routines -> animation -> LateUpdate
//   -> tweens -> end-of-frame routines -> deferred destroys -> render
#include <cstdint>

namespace bh {

class Game;
class Object;
class Scene;

class GameSystem {
 public:
  virtual ~GameSystem() = default;
  /// Start of the frame: read input.
  virtual void BeginFrame() {}
  /// One fixed step of 'dt' game seconds, after the components' FixedUpdate.
  virtual void FixedStep(float dt) {}
  /// After scheduled calls and routines: state machines, animation events.
  virtual void Animate(float dt) {}
  /// After LateUpdate: tweens, camera rig.
  virtual void AfterLateUpdate() {}
  /// After deferred destroys: drawing and sound output.
  virtual void EndFrame() {}
  /// An object or component is about to be freed.
  virtual void OnObjectDestroyed(Object& object) {}
  virtual void OnSceneUnloaded(Scene& scene) {}
  /// Order among systems within each hook (lower first).
  virtual int Order() const { return 0; }
};

}  // namespace bh
