#pragma once
// The base of UI controls (buttons, toggles, sliders): the interactable switch, the pointer
// state (pressed, under the pointer) and how the control shows its state on its target graphic
// (a colour tint or swapped sprites). A control is interactable when its own switch is on and
// no canvas group above it turns interaction off. A control that is not interactable still
// takes the presses that land on it (it blocks what lies behind) but does nothing with them.
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/math/Color.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Graphic.h"

namespace bh {

class Image;

/// The colours of a control's states, multiplied into its target graphic's colour.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  Color pressedColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
  Color selectedColor{245.0f / 255.0f, 245.0f / 255.0f, 245.0f / 255.0f, 1.0f};
  Color disabledColor{200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 128.0f / 255.0f};
  /// Brightens or darkens every state colour [Limits: 1..5].
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;

  static void DescribeFields(FieldBuilder<ColorBlock>& f) {
    f("normalColor", &ColorBlock::normalColor)("highlightedColor", &ColorBlock::highlightedColor)(
        "pressedColor", &ColorBlock::pressedColor)("selectedColor", &ColorBlock::selectedColor)(
        "disabledColor", &ColorBlock::disabledColor)("colorMultiplier", &ColorBlock::colorMultiplier)(
        "fadeDuration", &ColorBlock::fadeDuration);
  }
};

/// The sprites of a control's states when it swaps sprites; an empty name keeps the image's own.
struct SpriteState {
  std::string highlightedSprite;
  std::string pressedSprite;
  std::string selectedSprite;
  std::string disabledSprite;

  static void DescribeFields(FieldBuilder<SpriteState>& f) {
    f("highlightedSprite", &SpriteState::highlightedSprite)("pressedSprite", &SpriteState::pressedSprite)(
        "selectedSprite", &SpriteState::selectedSprite)("disabledSprite", &SpriteState::disabledSprite);
  }
};

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
  BH_COMPONENT(Selectable, Component)

 public:
  enum class Transition : uint8_t { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
  enum class SelectionState : uint8_t { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  /// The graphic that shows the state; the graphic on the same object when not set.
  Handle<Graphic> targetGraphic;
  ColorBlock colors;
  SpriteState spriteState;

  /// Its own switch on and no canvas group above forbidding interaction.
  bool IsInteractable() const;
  /// Active and enabled in the hierarchy.
  bool IsActive() const { return IsActiveAndEnabled(); }
  /// A pointer went down on it and is still over it.
  bool IsPressed() const;
  bool IsPointerInside() const { return pointer_.inside; }
  SelectionState CurrentSelectionState() const;
  /// The state when it is already known whether the canvas groups above allow interaction.
  SelectionState CurrentSelectionState(bool groupsAllowInteraction) const;
  /// The colour its target graphic is tinted with now.
  Color CurrentTint() const;
  Color CurrentTint(bool groupsAllowInteraction) const;
  /// The sprite its target image shows now, given the image's own sprite.
  const std::string& CurrentSprite(const std::string& own) const;

  /// The target graphic when it is an image (the "image" of a button).
  Image* GetImage() const;
  void SetImage(Image* image);
  Graphic* GetTargetGraphic() const { return targetGraphic.Get(); }
  void SetTargetGraphic(Graphic* graphic);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<Selectable>& f) {
    f("interactable", &Selectable::interactable)("transition", &Selectable::transition)(
        "targetGraphic", &Selectable::targetGraphic)("colors", &Selectable::colors)("spriteState",
                                                                                    &Selectable::spriteState);
  }

 private:
  // Where the pointer is relative to this control; a copy starts untouched.
  struct PointerState {
    bool down = false;
    bool inside = false;
    PointerState() = default;
    PointerState(const PointerState&) {}
    PointerState& operator=(const PointerState&) { return *this; }
  };
  PointerState pointer_;
};

}  // namespace bh

BH_ENUM_NAMES(bh::Selectable::Transition, {"None", 0}, {"ColorTint", 1}, {"SpriteSwap", 2}, {"Animation", 3});
