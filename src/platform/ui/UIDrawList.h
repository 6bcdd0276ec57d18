#pragma once
// Everything the game's canvases draw, bottom first, with what a renderer needs: the screen
// quad, the final colour, the clip rectangle and the graphic (image: sprite, type, fill; text:
// string, font, size, alignment). The same list, read from the top, decides which element a
// pointer hits.
//
// Order: canvas layers (root canvases, and nested canvases with overrideSorting) by sorting
// order, ties in hierarchy order; inside a layer depth first in sibling order, so children draw
// over their parent and later siblings over earlier ones. Inactive objects, disabled canvases
// and disabled graphics are left out. World-space canvases come first, under every screen canvas:
// seen through the main camera, farther canvases first; an element with a corner behind the
// camera's near plane is left out, and none of them takes pointer events.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/ui/Rect.h"

namespace bh {

class Game;
class Graphic;
class Image;
class Text;
class RectTransform;

struct UIDrawItem {
  enum class Kind : uint8_t { Rect, Image, Text };
  Kind kind = Kind::Rect;
  const Graphic* graphic = nullptr;
  /// Set for images and texts (the same object as 'graphic').
  const Image* image = nullptr;
  const Text* text = nullptr;
  const RectTransform* rectTransform = nullptr;
  /// Screen pixels, clockwise from the bottom-left: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector2, 4> corners;
  /// Axis-aligned screen bounds of the corners.
  Rect bounds;
  /// The graphic's colour times its control's tint, with the canvas groups' alpha applied.
  Color color;
  /// Drawing and hits are limited to 'clip' (screen pixels) when set.
  bool clipped = false;
  Rect clip;
  /// Sorting order of the canvas layer it belongs to.
  int sortingOrder = 0;
  /// Position in the whole list.
  int depth = 0;
  /// Screen pixels per canvas unit at this element (canvas scale times the element's own scale).
  float pixelsPerUnit = 1.0f;
  /// False for a mask's hidden graphic: not drawn, still hit.
  bool visible = true;
  /// Takes pointer events: a raycast target with no canvas group letting presses through.
  bool raycastable = true;
  /// Canvas groups above allow interaction.
  bool interactable = true;
  /// Belongs to a world-space canvas: 'corners' are where the camera sees it.
  bool worldSpace = false;
};

/// What a probe for the topmost hit learnt of the screen canvases: the items that take presses,
/// how many items each layer holds, and everything the walk read to find them (the elements and
/// their order, which are active, their components, switches and rectangles, and the poses of
/// those whose graphics may take a press or clip). While all of that holds, a probe given the
/// same cache tests the point against the kept items instead of walking the screen canvases
/// again; world canvases, which follow the camera, are walked every time. The event system keeps
/// one, as it hit-tests every held finger each frame while the HUD under it mostly stays put.
class UIProbeCache {
 public:
  UIProbeCache();
  ~UIProbeCache();
  UIProbeCache(const UIProbeCache&) = delete;
  UIProbeCache& operator=(const UIProbeCache&) = delete;
  /// Probes answered from what was kept, and probes that walked the screen canvases.
  int Reused() const;
  int Walked() const;

  /// What was kept (the UI walk's own record).
  struct State;

 private:
  friend class UIDrawList;
  std::unique_ptr<State> state_;
};

class UIDrawList {
 public:
  /// Fills 'out' with the game's UI for this moment, bottom first.
  static void Build(Game& game, std::vector<UIDrawItem>& out);
  /// The item a press at 'screenPoint' lands on (the last of the built list that Hits), as Build
  /// would give it, without keeping the rest of the list (only its hit-test fields are set;
  /// colour, text and image are not). False when nothing takes the press. With a cache, what the
  /// last probe learnt is used again while it still holds.
  static bool Topmost(Game& game, Vector2 screenPoint, UIDrawItem& hit, UIProbeCache* cache = nullptr);
  /// Whether an item of a built list takes a press at 'screenPoint'.
  static bool Hits(const UIDrawItem& item, Vector2 screenPoint);
};

}  // namespace bh
