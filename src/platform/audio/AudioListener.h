#pragma once
// The ears of the scene (usually on the main camera) and the global listener settings: a pause
// that holds every source except those marked ignoreListenerPause, and a master volume.
#include "platform/core/Component.h"
#include "platform/core/Game.h"

namespace bh {

class AudioListener : public Component {
  BH_COMPONENT(AudioListener, Component)

 public:
  /// The global listener pause of a game.
  static bool GetPause(Game& game = Game::Current());
  static void SetPause(bool paused, Game& game = Game::Current());
  /// The global listener volume of a game [Limits: 0..1, clamped].
  static float GetVolume(Game& game = Game::Current());
  static void SetVolume(float volume, Game& game = Game::Current());

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace bh
