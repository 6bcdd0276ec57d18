#pragma once
// Easing curves and loop kinds of the tween system. Every curve maps progress t in [0, 1] to an
// eased progress that starts at 0 and ends at exactly 1; back and elastic curves leave [0, 1] on
// the way (overshoot), bounce curves touch it.
#include <cstdint>
#include <limits>

#include "platform/core/Reflection.h"

namespace bh {

enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// How a tween with several loops plays each one after the first.
enum class LoopType : uint8_t {
  Restart,      // jump back to the start value and play forward again
  Yoyo,         // play forward, then backward, and so on
  Incremental,  // each loop continues from where the previous ended, by the same change
};

/// How a rotation tween given in Euler angles turns.
enum class RotateMode : uint8_t {
  Fast,           // each angle the short way round (never more than 180 degrees)
  FastBeyond360,  // exactly the given angle difference, so several full turns are possible
};

/// Overshoot of the back curves when none is given (about 10% past the end).
inline constexpr float kDefaultBackOvershoot = 1.70158f;
/// Stands for "the curve's standard parameter": 1.70158 overshoot for back, amplitude 1 for elastic.
inline constexpr float kStandardEaseParameter = std::numeric_limits<float>::quiet_NaN();

/// Eased progress of 'ease' at progress t (clamped to [0, 1]).
/// overshootOrAmplitude: for back curves how far they overshoot (standard 1.70158); for elastic
///   curves the amplitude of the swing (standard 1) [Limits: values below 1 act as 1].
/// period: for elastic curves the length of one swing as a fraction of the whole
///   [Limits: > 0; 0 picks 0.3, or 0.45 for InOutElastic].
float Evaluate(Ease ease, float t, float overshootOrAmplitude = kStandardEaseParameter, float period = 0.0f);

const char* EaseName(Ease ease);

}  // namespace bh

BH_ENUM_NAMES(bh::Ease, {"Linear", 0}, {"InSine", 1}, {"OutSine", 2}, {"InOutSine", 3}, {"InQuad", 4}, {"OutQuad", 5},
              {"InOutQuad", 6}, {"InCubic", 7}, {"OutCubic", 8}, {"InOutCubic", 9}, {"InQuart", 10}, {"OutQuart", 11},
              {"InOutQuart", 12}, {"InQuint", 13}, {"OutQuint", 14}, {"InOutQuint", 15}, {"InExpo", 16},
              {"OutExpo", 17}, {"InOutExpo", 18}, {"InCirc", 19}, {"OutCirc", 20}, {"InOutCirc", 21}, {"InElastic", 22},
              {"OutElastic", 23}, {"InOutElastic", 24}, {"InBack", 25}, {"OutBack", 26}, {"InOutBack", 27},
              {"InBounce", 28}, {"OutBounce", 29}, {"InOutBounce", 30});
BH_ENUM_NAMES(bh::LoopType, {"Restart", 0}, {"Yoyo", 1}, {"Incremental", 2});
BH_ENUM_NAMES(bh::RotateMode, {"Fast", 0}, {"FastBeyond360", 1});
