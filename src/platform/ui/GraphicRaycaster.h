#pragma once
// Pointer hit testing of one canvas. A canvas takes pointer events without one; a disabled
// raycaster turns hit testing of its canvas's own elements off (they are still drawn). A nested
// canvas lifted above others is given one when it needs its own pointer receiver.
#include "platform/core/Component.h"

namespace bh {

class GraphicRaycaster final : public Component {
  BH_COMPONENT(GraphicRaycaster, Component)

 public:
  /// Skip elements turned to face away from the viewer.
  bool ignoreReversedGraphics = true;

  static void DescribeFields(FieldBuilder<GraphicRaycaster>& f) {
    f("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics);
  }
};

}  // namespace bh
