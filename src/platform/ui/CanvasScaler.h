#pragma once
// How a root canvas's units map to screen pixels. With ScaleWithScreenSize the canvas is laid out
// for a reference resolution and scaled to the real screen: matchWidthOrHeight 0 follows the
// width, 1 the height, values between blend the two on a logarithmic scale (so 0.5 of a screen
// twice as wide and equally high scales by sqrt 2).
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Vector.h"

namespace bh {

class CanvasScaler final : public Component {
  BH_COMPONENT(CanvasScaler, Component)

 public:
  enum class ScaleMode : uint8_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
  enum class ScreenMatchMode : uint8_t { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
  enum class Unit : uint8_t { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  /// ConstantPixelSize: canvas units to pixels [Limits: > 0].
  float scaleFactor = 1.0f;
  /// ScaleWithScreenSize: the resolution the UI was designed for, in pixels [Limits: > 0].
  Vector2 referenceResolution{800.0f, 600.0f};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  /// ScaleWithScreenSize with MatchWidthOrHeight: 0 width, 1 height [Limits: 0..1, clamped].
  float matchWidthOrHeight = 0.0f;
  /// ConstantPhysicalSize: the unit canvas sizes are given in, and the density to assume when
  /// the screen reports none.
  Unit physicalUnit = Unit::Points;
  float fallbackScreenDPI = 96.0f;
  float referencePixelsPerUnit = 100.0f;

  /// Canvas units to pixels for a screen of that size and density.
  float ComputeScaleFactor(Vector2 screenSize, float dpi) const;

  void OnEnable() override;
  void OnDisable() override;

  static void DescribeFields(FieldBuilder<CanvasScaler>& f) {
    f("uiScaleMode", &CanvasScaler::uiScaleMode)("scaleFactor", &CanvasScaler::scaleFactor)(
        "referenceResolution", &CanvasScaler::referenceResolution)("screenMatchMode", &CanvasScaler::screenMatchMode)(
        "matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)("physicalUnit", &CanvasScaler::physicalUnit)(
        "fallbackScreenDPI", &CanvasScaler::fallbackScreenDPI)("referencePixelsPerUnit",
                                                               &CanvasScaler::referencePixelsPerUnit);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::CanvasScaler::ScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1},
              {"ConstantPhysicalSize", 2});
BH_ENUM_NAMES(bh::CanvasScaler::ScreenMatchMode, {"MatchWidthOrHeight", 0}, {"Expand", 1}, {"Shrink", 2});
BH_ENUM_NAMES(bh::CanvasScaler::Unit, {"Centimeters", 0}, {"Millimeters", 1}, {"Inches", 2}, {"Points", 3},
              {"Picas", 4});
