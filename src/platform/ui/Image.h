#pragma once
// A picture (a sprite, by name) drawn in the element's rectangle, tinted by its colour. A Filled
// image shows only part of itself, by fillAmount: a horizontal or vertical bar, or a pie swept
// about a corner (Radial90), an edge's midpoint (Radial180) or the centre (Radial360).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/ui/Graphic.h"

namespace bh {

class Image final : public Graphic {
  BH_COMPONENT(Image, Graphic)

 public:
  enum class Type : uint8_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod : uint8_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // fillOrigin values per method:
  //   Horizontal: 0 left, 1 right                       Vertical: 0 bottom, 1 top
  //   Radial90:   0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right (the pie's corner)
  //   Radial180:  0 bottom, 1 left, 2 top, 3 right      (the edge the pie turns about)
  //   Radial360:  0 bottom, 1 right, 2 top, 3 left      (where the sweep starts)
  // A clockwise pie starts at the side reached first going clockwise round its centre point
  // (Radial90 bottom-left: from the top edge towards the right edge); counter-clockwise the other way.

  /// The sprite's name in the content's sprite table; empty draws a plain rectangle.
  std::string sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;
  /// Sliced and tiled images: draw the centre part too.
  bool fillCenter = true;

  /// How much of a Filled image shows [0..1].
  float GetFillAmount() const { return fillAmount_; }
  /// [Limits: clamped to 0..1.]
  void SetFillAmount(float amount);

  /// The sprite to draw now: the control's sprite for its state when it swaps sprites, else 'sprite'.
  const std::string& EffectiveSprite() const;

  /// The visible part of the rectangle as a counter-clockwise polygon in normalised rectangle
  /// coordinates ((0,0) bottom-left, (1,1) top-right); empty when nothing shows.
  std::vector<Vector2> FillShape() const;
  static std::vector<Vector2> FillShape(FillMethod method, int origin, bool clockwise, float amount);

  static void DescribeFields(FieldBuilder<Image>& f) {
    f("sprite", &Image::sprite)("type", &Image::type)("fillMethod", &Image::fillMethod)(
        "fillOrigin", &Image::fillOrigin)("fillAmount", &Image::fillAmount_)("fillClockwise", &Image::fillClockwise)(
        "preserveAspect", &Image::preserveAspect)("fillCenter", &Image::fillCenter);
  }

 private:
  float fillAmount_ = 1.0f;
};

}  // namespace bh

BH_ENUM_NAMES(bh::Image::Type, {"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3});
BH_ENUM_NAMES(bh::Image::FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3},
              {"Radial360", 4});
