#pragma once
// What every drawn thing shares: a tint, a material by name with a texture offset, and the hide
// switch (the component's enabled flag). The window front end walks the scene and draws every
// renderer that is active and enabled; nothing here draws.
#include <string>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class Renderer : public Component {
  BH_COMPONENT(Renderer, Component)

 public:
  /// Tint multiplied into the material's colour.
  Color color = Color::white();
  /// Name of the material the front end draws with; empty: its plain default.
  std::string material;
  /// Offset of the material's main texture in texture units (scrolling dashes and trails).
  Vector2 textureOffset;
  bool castShadows = true;

  static void DescribeFields(FieldBuilder<Renderer>& f) {
    f("color", &Renderer::color)("material", &Renderer::material)("textureOffset", &Renderer::textureOffset);
    f("castShadows", &Renderer::castShadows);
  }

  /// Drawn this frame: enabled and on an active object.
  bool IsShown() const { return IsActiveAndEnabled(); }
};

}  // namespace bh
