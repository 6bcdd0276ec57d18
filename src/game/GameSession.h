#pragma once
// One running game of Brasshold with its content: the engine services, the game's components,
// the scenes of the content folder and the saved data. The headless game, the window and the
// tests all drive the game through it.
#include <memory>
#include <string>
#include <string_view>

#include "content/ContentError.h"
#include "platform/core/Game.h"

namespace bh {

struct SessionOptions {
  /// Content folder; the shipped one when empty.
  std::string contentRoot;
  /// Preference store; an in-memory one when empty.
  std::unique_ptr<PreferenceStore> prefs;
  /// Frame clock; the fixed 60-frames-a-second clock when empty.
  std::unique_ptr<Clock> clock;
  uint32_t seed = 1;
  bool consoleLog = true;
  /// JSON file of remote configuration values; empty: the shipped defaults only.
  std::string remoteConfigFile;
  /// Seconds of the game's unscaled clock the simulated remote fetch takes [Limits: >= 0].
  double remoteFetchSeconds = kRemoteFetchSeconds;
  /// Plays as if the machine had no internet connection.
  bool offline = false;

  static constexpr double kRemoteFetchSeconds = 0.5;
};

class GameSession {
 public:
  /// A session ready to play, or null with the content error that stopped it.
  static std::unique_ptr<GameSession> Create(SessionOptions options, ContentError* error);

  Game& GetGame() { return *game_; }

  /// Loads a scene of the build list (0 splash, 1 menu, 2 gameplay), replacing the loaded ones;
  /// it is built at the end of the next frame.
  void LoadScene(int buildIndex);
  /// Starts play from the saved selection: the gameplay scene, which loads the saved environment.
  void StartFromSave() { LoadScene(2); }
  /// Runs frames; stops early once a scene failed to load (see LoadFailure).
  void StepFrames(int frames);
  /// Runs frames until 'seconds' of clock time passed or a scene failed to load.
  void StepSeconds(double seconds);
  /// The content error of the first scene that failed to load; the game cannot go on after one.
  const ContentError* LoadFailure() const;

  /// An object by path: "Root/Child/Grandchild" in any loaded scene, or "Scene:Root/Child" in one;
  /// inactive objects included.
  GameObject* Find(std::string_view path) const;
  template <class T>
  T* FindComponent(std::string_view path) const {
    GameObject* go = Find(path);
    return go ? go->GetComponent<T>() : nullptr;
  }

  // Touches, as a finger on the screen (pixels from the bottom-left).
  void TouchBegin(int finger, Vector2 position);
  void TouchMove(int finger, Vector2 position);
  void TouchEnd(int finger, Vector2 position);

 private:
  explicit GameSession(std::unique_ptr<Game> game) : game_(std::move(game)) {}
  std::unique_ptr<Game> game_;
};

}  // namespace bh
