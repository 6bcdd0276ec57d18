#pragma once
// Fades and locks a whole UI subtree: the alphas of nested groups multiply down the hierarchy,
// interactable and blocksRaycasts combine (any false above wins), until a group that ignores its
// parent groups starts afresh. A disabled group has no effect.
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace bh {

class GameObject;

class CanvasGroup final : public Component {
  BH_COMPONENT(CanvasGroup, Component)

 public:
  /// Opacity of everything below [0..1].
  float alpha = 1.0f;
  /// Controls below respond to the pointer.
  bool interactable = true;
  /// Elements below take pointer events; false lets presses through to what lies behind.
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  /// The combined alpha of the groups at and above 'object'.
  static float EffectiveAlpha(const GameObject& object);
  /// Whether the groups at and above 'object' let its controls respond.
  static bool GroupsAllowInteraction(const GameObject& object);
  /// Whether the groups at and above 'object' let its elements take pointer events.
  static bool GroupsBlockRaycasts(const GameObject& object);

  static void DescribeFields(FieldBuilder<CanvasGroup>& f) {
    f("alpha", &CanvasGroup::alpha)("interactable", &CanvasGroup::interactable)(
        "blocksRaycasts", &CanvasGroup::blocksRaycasts)("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  }
};

}  // namespace bh
