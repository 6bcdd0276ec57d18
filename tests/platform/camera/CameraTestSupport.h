#pragma once
// Small worlds for the camera tests: a main camera with a brain, fixed or following virtual
// cameras, all built in code on a game with the fixed 60 frames-a-second clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"

namespace bh::test {

inline constexpr float kFrame = 1.0f / 60.0f;

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = {}) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

/// A main camera (tagged, with a brain) at the origin.
inline CameraBrain* MakeMainCamera(Game& game, float defaultBlend = 1.0f) {
  GameObject* go = game.CreateGameObject("Main Camera");
  go->SetTag("MainCamera");
  go->AddComponent<Camera>();
  auto* brain = go->AddComponent<CameraBrain>();
  brain->defaultBlend = defaultBlend;
  return brain;
}

/// A virtual camera standing at 'position' looking along +Z, with no targets.
inline VirtualCamera* MakeFixedCamera(Game& game, const std::string& name, Vector3 position, int priority,
                                      float fieldOfView = 60.0f) {
  GameObject* go = game.CreateGameObject(name);
  go->GetTransform()->SetPosition(position);
  auto* vcam = go->AddComponent<VirtualCamera>();
  vcam->priority = priority;
  vcam->fieldOfView = fieldOfView;
  return vcam;
}

}  // namespace bh::test
