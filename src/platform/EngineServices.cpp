/*
 * Calls each service's accessor only for its side effect of creating the service in the game, so
 * the returned values are dropped. A service left out of the list would first appear when
 * something asks for it.
 */
#include "platform/EngineServices.h"

#include "platform/animation/AnimationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"
#include "platform/input/Input.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/EffectsSystem.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/EventSystem.h"

namespace bh {

void InstallEngineServices(Game& game) {
  Input::Of(game);
  EventSystem::Of(game);
  PhysicsWorld::Of(game);
  Navigation(game);
  Animations(game);
  CameraSystem::Of(game);
  EffectsSystem::Of(game);
  AudioSystem::Of(game);
  SceneManager::Of(game);
}

}  // namespace bh
