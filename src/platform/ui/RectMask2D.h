#pragma once
// Clips the element's descendants to its rectangle, for drawing and for pointer hits (the
// viewport of a scroll view).
#include "platform/core/Component.h"

namespace bh {

class RectMask2D final : public Component {
  BH_COMPONENT(RectMask2D, Component)
};

}  // namespace bh
