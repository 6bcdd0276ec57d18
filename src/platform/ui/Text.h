#pragma once
// A line or block of text drawn in the element's rectangle. The renderer lays the text out with
// its font; font sizes are in canvas units (multiply by the canvas scale for pixels).
#include <cstdint>
#include <functional>
#include <string>

#include "platform/math/Vector.h"
#include "platform/ui/Graphic.h"

namespace bh {

/// Where text sits in its rectangle.
enum class TextAnchor : uint8_t {
  UpperLeft = 0,
  UpperCenter = 1,
  UpperRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  LowerLeft = 6,
  LowerCenter = 7,
  LowerRight = 8,
};
enum class FontStyle : uint8_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode : uint8_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : uint8_t { Truncate = 0, Overflow = 1 };

class Text final : public Graphic {
  BH_COMPONENT(Text, Graphic)

 public:
  Text() { color = Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f); }

  std::string text;
  /// The font's name in the content's font table; empty uses the default font.
  std::string font;
  /// In canvas units [Limits: >= 1].
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1.0f;
  /// Colour and style mark-up ("<color=green>...</color>", "<b>") is drawn, not shown as text.
  bool richText = true;
  /// Shrink or grow the font between the two sizes so the text fits its rectangle.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;
  int resizeTextMaxSize = 40;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

  /// The font size to draw at: fontSize, or with best fit the largest size in
  /// [resizeTextMinSize, resizeTextMaxSize] whose measured text fits 'box' (canvas units).
  /// 'measure' gives the laid-out size of this text at a font size.
  int FittedFontSize(Vector2 box, const std::function<Vector2(int fontSize)>& measure) const;

  static void DescribeFields(FieldBuilder<Text>& f) {
    f("text", &Text::text)("font", &Text::font)("fontSize", &Text::fontSize)("fontStyle", &Text::fontStyle)(
        "alignment", &Text::alignment)("lineSpacing", &Text::lineSpacing)("richText", &Text::richText)(
        "resizeTextForBestFit", &Text::resizeTextForBestFit)("resizeTextMinSize", &Text::resizeTextMinSize)(
        "resizeTextMaxSize", &Text::resizeTextMaxSize)("horizontalOverflow", &Text::horizontalOverflow)(
        "verticalOverflow", &Text::verticalOverflow);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
              {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8});
BH_ENUM_NAMES(bh::FontStyle, {"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldAndItalic", 3});
BH_ENUM_NAMES(bh::HorizontalWrapMode, {"Wrap", 0}, {"Overflow", 1});
BH_ENUM_NAMES(bh::VerticalWrapMode, {"Truncate", 0}, {"Overflow", 1});
