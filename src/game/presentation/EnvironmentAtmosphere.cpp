/*
 * Sets the main camera's background colour at start; without a camera nothing happens.
 */
#include "game/presentation/EnvironmentAtmosphere.h"

#include "platform/camera/Camera.h"

namespace bh {

void EnvironmentAtmosphere::Start() {
  if (Camera* camera = Camera::Main(GetGame())) camera->backgroundColor = skyColor;
}

}  // namespace bh
