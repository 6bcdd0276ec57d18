#pragma once
// Conversions between screen points and UI rectangles. Screen points are pixels from the
// bottom-left corner. For elements of screen-space overlay canvases pass no camera (null).
#include "platform/math/Vector.h"

namespace bh {

class Camera;
class RectTransform;

namespace RectTransformUtility {

/// The point of 'rect's plane under 'screenPoint', in 'rect's local space (relative to its
/// pivot, in its units). False when the rectangle is turned edge-on to the screen, so that no
/// point of its plane lies under the screen point; 'local' is then zero.
/// 'cam' must be null: only screen-space overlay canvases are supported (a camera is refused).
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& local);
/// The point of 'rect's plane under 'screenPoint', in world space.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector3& world);
/// Whether 'screenPoint' lies inside 'rect' (minimum edges inside, maximum edges outside).
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam = nullptr);
/// Where a world point of an overlay canvas appears on the screen (its x and y).
Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);

}  // namespace RectTransformUtility
}  // namespace bh
