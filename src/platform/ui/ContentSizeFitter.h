#pragma once
// Sizes its own rectangle to what its layout group (or LayoutElement) asks for, per axis: the
// container of a scroll view's list grows with its rows. Applied with the layout, before the
// object's own group places its children.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace bh {

class ContentSizeFitter final : public Component {
  BH_COMPONENT(ContentSizeFitter, Component)

 public:
  enum class FitMode : uint8_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };

  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void SetLayout();

  void OnEnable() override;
  void OnDisable() override;

  static void DescribeFields(FieldBuilder<ContentSizeFitter>& f) {
    f("horizontalFit", &ContentSizeFitter::horizontalFit)("verticalFit", &ContentSizeFitter::verticalFit);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::ContentSizeFitter::FitMode, {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2});
