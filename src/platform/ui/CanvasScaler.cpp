/*
 * Turns screen size and density into the single factor that Canvas applies as its scale. The
 * calculation changes no state; enabling or disabling the scaler asks the canvas on the same
 * object to check its layout at once.
 */
#include "platform/ui/CanvasScaler.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"

namespace bh {

float CanvasScaler::ComputeScaleFactor(Vector2 screenSize, float dpi) const {
  switch (uiScaleMode) {
    case ScaleMode::ConstantPixelSize:
      return scaleFactor;
    case ScaleMode::ScaleWithScreenSize: {
      // The negated tests also reject NaN, before either ratio is divided.
      if (!(referenceResolution.x > 0.0f) || !(referenceResolution.y > 0.0f)) return 1.0f;
      const float kx = screenSize.x / referenceResolution.x;
      const float ky = screenSize.y / referenceResolution.y;
      switch (screenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
          const float logWidth = std::log2(kx), logHeight = std::log2(ky);
          // Blending logarithms lets opposite ratios cancel: kx 2 and ky 0.5 at match 0.5 give 1,
          // where a plain average would give 1.25.
          return std::exp2(Mathf::Lerp(logWidth, logHeight, Mathf::Clamp01(matchWidthOrHeight)));
        }
        case ScreenMatchMode::Expand:
          // The smaller ratio keeps the canvas at least as large as the reference on both axes;
          // Shrink's larger one keeps it within the reference.
          return Mathf::Min(kx, ky);
        case ScreenMatchMode::Shrink:
          return Mathf::Max(kx, ky);
      }
      return 1.0f;
    }
    case ScaleMode::ConstantPhysicalSize: {
      const float density = dpi > 0.0f ? dpi : fallbackScreenDPI;
      float unitsPerInch = 72.0f;
      switch (physicalUnit) {
        case Unit::Centimeters:
          unitsPerInch = 2.54f;
          break;
        case Unit::Millimeters:
          unitsPerInch = 25.4f;
          break;
        case Unit::Inches:
          unitsPerInch = 1.0f;
          break;
        case Unit::Points:
          unitsPerInch = 72.0f;
          break;
        case Unit::Picas:
          unitsPerInch = 6.0f;
          break;
      }
      // Pixels per unit: 144 dpi in points gives 144 / 72 = 2.
      return density / unitsPerInch;
    }
  }
  return 1.0f;
}

void CanvasScaler::OnEnable() {
  if (Canvas* c = GetComponent<Canvas>()) c->EnsureCurrent();
}

void CanvasScaler::OnDisable() {
  if (Canvas* c = GetComponent<Canvas>()) c->EnsureCurrent();
}

}  // namespace bh
