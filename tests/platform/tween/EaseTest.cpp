/*
 * Checks the easing curves first at hand-worked points, then by properties that whole groups
 * share: exact ends, symmetry, mirrored pairs, overshoot and steady climbing. A sampling helper
 * finds the lowest and highest value of a curve, and the tests for overshoot and parameters
 * compare those. The last test reaches the curve names through the field description of a settings
 * struct, as content loading would, and writes a value back. Ends are compared exactly, while
 * points in between mostly get a small tolerance for float rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/tween/Ease.h"

namespace bh::test {
namespace {

struct EaseAt {
  Ease ease;
  float t;
  float expected;
};

std::string Name(Ease e) { return EaseName(e); }

TEST(EaseTest, CurvesPassThroughTheirKnownPoints) {
  // The in-out curves run the in curve at double speed and half height, then its mirror image.
  // InOutQuad at 0.25 is 0.5 * 0.5^2 = 0.125, and at 0.75 it is 1 - 0.125 = 0.875. For the bounce
  // at 0.5 the distance to the arc's middle is about -0.04545, so the value is 7.5625 * 0.002066 +
  // 0.75 = 0.765625.
  const EaseAt cases[] = {
      {Ease::Linear, 0.25f, 0.25f},
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f)},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.75f, 0.96875f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InOutQuint, 0.25f, 0.015625f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.5f, 0.5f},
      {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
      {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
      {Ease::InOutCirc, 0.5f, 0.5f},
      // Back with the standard overshoot s = 1.70158: t^2 ((s + 1) t - s).
      {Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
      {Ease::OutBack, 0.5f, 1.0f - 0.25f * (2.70158f * 0.5f - 1.70158f)},
      {Ease::InOutBack, 0.5f, 0.5f},
      // Elastic at half way: a 2^-5 swing at a sine of 1/2.
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InOutElastic, 0.5f, 0.5f},
      // Bounce: the second arc of the out curve is 7.5625 (t - 1.5/2.75)^2 + 0.75.
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
  };
  for (const EaseAt& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 2e-6f) << Name(c.ease) << " at " << c.t;
}

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsExactlyAtOne) {
  // Walks the table of enum names instead of a list written here, so a curve added to that table
  // is tested as well.
  for (const EnumEntry& e : EnumNames<Ease>::entries) {
    const Ease ease = static_cast<Ease>(e.value);
    // Exact equality matters because a tween has to begin and finish on its true values. The plain
    // formula of InExpo, 2^(10(t - 1)), gives about 0.00098 at 0, so such curves need their ends
    // handled apart.
    EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << e.name;
    EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << e.name;
    // Outside [0, 1] the progress is clamped.
    EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << e.name;
    EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f) << e.name;
  }
}

TEST(EaseTest, InOutCurvesAreSymmetricAboutTheMiddle) {
  // Turning such a curve half round its middle point gives the same curve, so the values at t and
  // 1 - t add up to 1. For InOutQuad at 0.25 and 0.75 that is 0.125 + 0.875.
  const Ease inOut[] = {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,  Ease::InOutQuint,
                        Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack,  Ease::InOutBounce, Ease::InOutElastic};
  for (Ease e : inOut)
    for (float t : {0.1f, 0.2f, 0.35f, 0.45f})
      EXPECT_NEAR(Evaluate(e, t) + Evaluate(e, 1.0f - t), 1.0f, 2e-5f) << Name(e) << " at " << t;
}

TEST(EaseTest, InCurvesMirrorTheirOutCurves) {
  // An in curve is its out curve played backward and upside down: InQuad at 0.3 is 0.09, and 1 -
  // OutQuad(0.7) is 1 - 0.91. An error in just one of a pair shows up here.
  const std::pair<Ease, Ease> pairs[] = {{Ease::InSine, Ease::OutSine},     {Ease::InQuad, Ease::OutQuad},
                                         {Ease::InCubic, Ease::OutCubic},   {Ease::InQuart, Ease::OutQuart},
                                         {Ease::InQuint, Ease::OutQuint},   {Ease::InExpo, Ease::OutExpo},
                                         {Ease::InCirc, Ease::OutCirc},     {Ease::InBack, Ease::OutBack},
                                         {Ease::InBounce, Ease::OutBounce}, {Ease::InElastic, Ease::OutElastic}};
  for (auto [in, out] : pairs)
    for (float t : {0.05f, 0.3f, 0.5f, 0.8f})
      EXPECT_NEAR(Evaluate(in, t), 1.0f - Evaluate(out, 1.0f - t), 2e-5f) << Name(in) << " at " << t;
}

// Lowest and highest value over a fine sampling of (0, 1).
std::pair<float, float> Range(Ease e, float k = kStandardEaseParameter, float period = 0.0f) {
  // The start values lie far outside what a curve returns, so the first sample replaces both. The
  // ends are left out because they are always 0 and 1.
  float lo = 1e9f, hi = -1e9f;
  for (int i = 1; i < 1000; ++i) {
    float v = Evaluate(e, static_cast<float>(i) / 1000.0f, k, period);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

TEST(EaseTest, BackAndElasticOvershootWhileBounceStaysInside) {
  // The standard back overshoot dips about 10% below the start.
  EXPECT_NEAR(Range(Ease::InBack).first, -0.1f, 0.005f);
  // OutBack mirrors InBack, so the dip of about 0.1 below the start becomes a rise of about 0.1
  // above the end.
  EXPECT_NEAR(Range(Ease::OutBack).second, 1.1f, 0.005f);
  EXPECT_LT(Range(Ease::InOutBack).first, 0.0f);
  EXPECT_GT(Range(Ease::InOutBack).second, 1.0f);
  EXPECT_LT(Range(Ease::InElastic).first, 0.0f);
  EXPECT_GT(Range(Ease::OutElastic).second, 1.0f);
  for (Ease e : {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce}) {
    auto [lo, hi] = Range(e);
    EXPECT_GE(lo, 0.0f) << Name(e);
    // The upper bound leaves room for rounding, since a bounce touches 1 where its arcs meet.
    EXPECT_LE(hi, 1.0f + 1e-6f) << Name(e);
  }
  // The polynomial, sine, expo and circ curves never leave [0, 1] and never turn back.
  for (Ease e :
       {Ease::InSine, Ease::OutQuad, Ease::InOutCubic, Ease::OutQuart, Ease::InQuint, Ease::InOutExpo, Ease::OutCirc}) {
    // Starting at 0 and never falling, with the last sample at exactly t = 1, also keeps the
    // values between 0 and 1. No separate range check is needed.
    float prev = 0.0f;
    for (int i = 1; i <= 100; ++i) {
      float v = Evaluate(e, static_cast<float>(i) / 100.0f);
      EXPECT_GE(v, prev) << Name(e) << " at " << i;
      prev = v;
    }
  }
}

TEST(EaseTest, ParametersShapeBackAndElastic) {
  // No overshoot turns back into a plain cubic.
  EXPECT_NEAR(Evaluate(Ease::InBack, 0.5f, 0.0f), 0.125f, 1e-6f);
  // A larger overshoot dips further.
  EXPECT_LT(Range(Ease::InBack, 3.0f).first, Range(Ease::InBack).first);
  // A larger amplitude swings further past the end; a longer period swings fewer times.
  EXPECT_GT(Range(Ease::OutElastic, 2.0f).second, Range(Ease::OutElastic).second);
  // Counts how often the curve passes its end value. Taking 1 off turns each pass into a change of
  // sign between neighbouring samples, and a shorter period gives more of them.
  auto crossings = [](float period) {
    int n = 0;
    float prev = Evaluate(Ease::OutElastic, 0.001f, 1.0f, period) - 1.0f;
    for (int i = 2; i < 1000; ++i) {
      float v = Evaluate(Ease::OutElastic, static_cast<float>(i) / 1000.0f, 1.0f, period) - 1.0f;
      if ((v > 0) != (prev > 0)) ++n;
      prev = v;
    }
    return n;
  };
  EXPECT_GT(crossings(0.2f), crossings(0.6f));
}

// An authored animation setting, as a component of the game would declare it.
struct PulseSettings {
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  // The names given here are the keys that FindField looks up below.
  static void DescribeFields(FieldBuilder<PulseSettings>& f) {
    f("ease", &PulseSettings::ease)("loopType", &PulseSettings::loopType);
  }
};

TEST(EaseTest, EasesAndLoopTypesAreNamedForContentFiles) {
  EXPECT_STREQ(EaseName(Ease::OutQuad), "OutQuad");
  EXPECT_STREQ(EaseName(Ease::InOutBounce), "InOutBounce");
  const TypeInfo& t = TypeOf<PulseSettings>();
  const FieldInfo* ease = t.FindField("ease");
  const FieldInfo* loop = t.FindField("loopType");
  ASSERT_TRUE(ease && loop);
  ASSERT_EQ(ease->type->kind, FieldKind::Enum);
  // Every value has a name, and each name maps back to its own value.
  EXPECT_EQ(ease->type->enumEntries.size(), static_cast<size_t>(Ease::InOutBounce) + 1);
  // The loop and the count above rest on the values running from 0 without gaps and InOutBounce
  // being the last. A curve added after it needs both changed.
  for (int v = 0; v <= static_cast<int>(Ease::InOutBounce); ++v) {
    const EnumEntry* e = ease->type->FindEnum(EaseName(static_cast<Ease>(v)));
    ASSERT_NE(e, nullptr) << v;
    EXPECT_EQ(e->value, v);
  }
  PulseSettings p;
  // Sets the field through its address and a number found by name, without naming the member. The
  // setting starts as Restart, so the change to Yoyo can be seen.
  loop->type->enumSet(loop->Address(&p), loop->type->FindEnum("Yoyo")->value);
  EXPECT_EQ(p.loopType, LoopType::Yoyo);
}

}  // namespace
}  // namespace bh::test
