#pragma once
// A small level built in code for the navigation tests: a ground slab, boxes, agents.
#include <functional>

#include "platform/core/Game.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/navigation/OffMeshLink.h"
#include "platform/physics/BoxCollider.h"

namespace bh::test {

struct NavWorld {
  Game game{GameOptions{.consoleLog = false}};
  NavMeshSystem* nav = Navigation(game);

  /// A static box collider of 'size' centred at 'center'.
  GameObject* Box(const char* name, Vector3 center, Vector3 size, Quaternion rotation = Quaternion::identity()) {
    GameObject* go = game.CreateGameObject(name);
    go->GetTransform()->SetPositionAndRotation(center, rotation);
    go->AddComponent<BoxCollider>()->size = size;
    return go;
  }
  /// The same box as explicit navigation triangles (no physics).
  GameObject* SourceBox(const char* name, Vector3 center, Vector3 size, Quaternion rotation = Quaternion::identity()) {
    GameObject* go = game.CreateGameObject(name);
    go->GetTransform()->SetPositionAndRotation(center, rotation);
    go->AddComponent<NavMeshSource>()->SetBox(Vector3::zero(), size);
    return go;
  }
  /// A square slab whose top is at height 'top'.
  GameObject* Ground(float side, float top = 0.0f, Vector3 offset = Vector3::zero()) {
    return Box("ground", offset + Vector3(0, top - 0.5f, 0), {side, 1.0f, side});
  }
  NavMeshAgent* Agent(Vector3 at, const std::function<void(NavMeshAgent&)>& setup = {}) {
    GameObject* go = game.CreateGameObject("agent");
    go->GetTransform()->SetPosition(at);
    auto* a = go->AddComponent<NavMeshAgent>();
    if (setup) setup(*a);
    return a;
  }
  bool Build() { return nav->BuildForLoadedScenes(); }
  /// Steps frames until 'done' holds (checked after each frame); the number of frames run, or -1.
  int StepUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 1; i <= maxFrames; ++i) {
      game.Frame();
      if (done()) return i;
    }
    return -1;
  }
};

}  // namespace bh::test
