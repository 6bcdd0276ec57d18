#pragma once
// Something a canvas draws in an element's rectangle: the base of images and texts. A graphic
// with raycastTarget takes pointer events over its rectangle (and blocks those below it), even
// when it is fully transparent; a disabled graphic is neither drawn nor hit.
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Color.h"

namespace bh {

class Canvas;
class RectTransform;
class Selectable;

class Graphic : public Component {
  BH_COMPONENT(Graphic, Component)

 public:
  Graphic() = default;
  Graphic(const Graphic& o) : Component(o), color(o.color), raycastTarget(o.raycastTarget) {}

  Color color = Color::white();
  /// Takes pointer events over its rectangle.
  bool raycastTarget = true;

  RectTransform* GetRectTransform() const;
  /// The nearest enabled canvas at or above this graphic.
  Canvas* GetCanvas() const;

  /// The colour the control using this graphic lays over it for its state (pressed, disabled...);
  /// white when no control uses it.
  Color TintColor() const;
  /// The same when it is already known whether the canvas groups above allow interaction.
  Color TintColor(bool groupsAllowInteraction) const;
  /// An extra opacity set by the control that owns this graphic (a toggle's check mark) [0..1].
  float GetRendererAlpha() const { return rendererAlpha_; }
  void SetRendererAlpha(float alpha);
  /// Made visible to the control that uses this graphic as its target.
  void SetTintSource(const Selectable* source);
  const Selectable* GetTintSource() const;

  void Awake() override;

  static void DescribeFields(FieldBuilder<Graphic>& f) {
    f("color", &Graphic::color)("raycastTarget", &Graphic::raycastTarget);
  }

 private:
  Handle<Selectable> tintSource_;
  float rendererAlpha_ = 1.0f;
};

}  // namespace bh
