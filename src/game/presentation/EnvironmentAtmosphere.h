#pragma once
// The sky of an environment: when the environment scene starts, the main camera clears to its
// sky colour, which the renderer also takes for the haze over distance. An environment without
// one keeps the gameplay camera's own sky.
#include "platform/core/Component.h"
#include "platform/math/Color.h"

namespace bh {

class EnvironmentAtmosphere : public Component {
  BH_COMPONENT(EnvironmentAtmosphere, Component)

 public:
  Color skyColor{0.55f, 0.65f, 0.78f, 1.0f};

  void Start() override;

  static void DescribeFields(FieldBuilder<EnvironmentAtmosphere>& f) {
    f("skyColor", &EnvironmentAtmosphere::skyColor);
  }
};

}  // namespace bh
