/*
 * Finds the scene by handle on each use instead of keeping a pointer, so a reference held after an
 * unload yields null.
 */
#include "platform/scene/SceneRef.h"

#include "platform/core/Game.h"

namespace bh {

SceneRef::SceneRef(Game& game, const Scene& scene)
    : game_(&game), handle_(scene.GetHandle()), buildIndex_(scene.GetBuildIndex()), name_(scene.GetName()) {}

Scene* SceneRef::Get() const {
  // Handle 0 is the default-made state and is treated as no scene.
  if (!game_ || handle_ == 0) return nullptr;
  for (Scene* s : game_->LoadedScenes())
    if (s->GetHandle() == handle_) return s;
  return nullptr;
}

std::vector<GameObject*> SceneRef::GetRootGameObjects() const {
  Scene* s = Get();
  return s ? s->GetRootGameObjects() : std::vector<GameObject*>{};
}

int SceneRef::RootCount() const {
  Scene* s = Get();
  return s ? s->RootCount() : 0;
}

}  // namespace bh
