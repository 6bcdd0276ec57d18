#pragma once
// A light for the front end to shade with; switched by the component's enabled flag.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

enum class LightType { Spot = 0, Directional = 1, Point = 2 };

class Light : public Component {
  BH_COMPONENT(Light, Component)

 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  /// Brightness multiplier [Limits: >= 0].
  float intensity = 1.0f;
  /// Reach of point and spot lights, metres [Limits: > 0].
  float range = 10.0f;
  /// Full cone angle of a spot light, degrees [Limits: 1..179].
  float spotAngle = 30.0f;
  bool shadows = false;

  static void DescribeFields(FieldBuilder<Light>& f) {
    f("type", &Light::type)("color", &Light::color)("intensity", &Light::intensity)("range", &Light::range);
    f("spotAngle", &Light::spotAngle)("shadows", &Light::shadows);
  }

  /// Lit this frame: enabled and on an active object.
  bool IsShown() const { return IsActiveAndEnabled(); }
};

}  // namespace bh

BH_ENUM_NAMES(bh::LightType, {"Spot", 0}, {"Directional", 1}, {"Point", 2});
