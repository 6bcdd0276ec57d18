/*
 * Builds a running game from a set of options, then drives it from outside through frames, scene
 * loads, object paths and touches. Create installs the content before it sets up the remote fetch,
 * the reachability and the scene events, and returns a session only when that installation
 * succeeded. LoadScene just passes the request on; the stepping methods run the frames that carry
 * it out, and both stop once the content reports a load failure.
 */
#include "game/GameSession.h"

#include "content/ContentRuntime.h"
#include "game/GameComponents.h"
#include "game/core/GameplayEvents.h"
#include "platform/input/Input.h"
#include "platform/network/Reachability.h"
#include "platform/remote/RemoteConfig.h"
#include "platform/scene/SceneManager.h"

namespace bh {

std::unique_ptr<GameSession> GameSession::Create(SessionOptions options, ContentError* error) {
  GameOptions g;
  g.prefs = std::move(options.prefs);
  g.clock = std::move(options.clock);
  g.seed = options.seed;
  g.consoleLog = options.consoleLog;
  auto game = std::make_unique<Game>(std::move(g));
  RuntimeOptions runtime;
  if (!options.contentRoot.empty()) runtime.contentRoot = options.contentRoot;
  runtime.registerGameComponents = RegisterGameComponents;
  if (!InstallContent(*game, runtime, error)) return nullptr;
  // The scene callback captures this plain pointer. It stays valid after the move into the
  // session, which passes on ownership but leaves the Game where it is.
  Game* raw = game.get();
  // The fetch starts with the game, on its own clock: headless, the values arrive on the same frame every run.
  RemoteConfig& remote = RemoteConfig::Of(*raw);
  if (options.remoteConfigFile.empty())
    remote.StartFetch({}, "the shipped defaults", options.remoteFetchSeconds);
  else
    remote.StartFetchFromFile(options.remoteConfigFile, options.remoteFetchSeconds);
  Reachability::Of(*raw).SetForcedOffline(options.offline);
  SceneManager::Of(*raw).SubscribeSceneLoaded([raw](SceneRef scene, LoadSceneMode mode) {
    Events(*raw).Emit(*raw, "scene_loaded",
                      {{"scene", scene.GetName()}, {"mode", mode == LoadSceneMode::Additive ? "additive" : "single"}});
  });
  return std::unique_ptr<GameSession>(new GameSession(std::move(game)));
}

void GameSession::LoadScene(int buildIndex) { SceneManager::Of(*game_).LoadScene(buildIndex); }

const ContentError* GameSession::LoadFailure() const {
  const std::optional<ContentError>& failure = Content(*game_)->LoadFailure();
  return failure ? &*failure : nullptr;
}

void GameSession::StepFrames(int frames) {
  // The failure is tested before each frame, so a session that has already failed runs none.
  for (int i = 0; i < frames && !LoadFailure(); ++i) game_->Frame();
}

void GameSession::StepSeconds(double seconds) {
  // The nanosecond absorbs rounding: sixty steps of 1/60 s can add up to just under 1, and a 61st
  // frame would then run.
  const double end = game_->Time().unscaledTime + seconds - 1e-9;
  while (game_->Time().unscaledTime < end && !LoadFailure()) game_->Frame();
}

// For "Menu:Canvas/Panel/Play", sceneName is "Menu", rootName is "Canvas" and "Panel/Play" is
// looked up below that root.
GameObject* GameSession::Find(std::string_view path) const {
  std::string_view sceneName;
  if (size_t colon = path.find(':'); colon != std::string_view::npos) {
    sceneName = path.substr(0, colon);
    path.remove_prefix(colon + 1);
  }
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  for (Scene* scene : game_->LoadedScenes()) {
    if (!sceneName.empty() && scene->GetName() != sceneName) continue;
    for (GameObject* root : scene->GetRootGameObjects()) {
      if (root->GetName() != rootName) continue;
      if (slash == std::string_view::npos) return root;
      // A miss does not end the search, since another root may have the same name.
      if (Transform* t = root->GetTransform()->Find(path.substr(slash + 1))) return t->GetGameObject();
    }
  }
  return nullptr;
}

void GameSession::TouchBegin(int finger, Vector2 position) { Input::Of(*game_).InjectTouchBegin(finger, position); }
void GameSession::TouchMove(int finger, Vector2 position) { Input::Of(*game_).InjectTouchMove(finger, position); }
void GameSession::TouchEnd(int finger, Vector2 position) { Input::Of(*game_).InjectTouchEnd(finger, position); }

}  // namespace bh
