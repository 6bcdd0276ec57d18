#include "platform/ui/Text.h"

#include <algorithm>

namespace bh {

int Text::FittedFontSize(Vector2 box, const std::function<Vector2(int fontSize)>& measure) const {
  if (!resizeTextForBestFit || !measure) return std::max(1, fontSize);
  int lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
  int hi = std::max(lo, resizeTextMaxSize);
  auto fits = [&](int size) {
    const Vector2 s = measure(size);
    return s.x <= box.x + 1e-3f && s.y <= box.y + 1e-3f;
  };
  if (!fits(lo)) return lo;  // never below the minimum, even when it overflows
  // Largest size that fits: text grows with the font size, so search the boundary.
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

}  // namespace bh
