/*
 * Taps a check box through real touch input and checks its state, its check mark's alpha and the
 * changes its listener hears.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UiWorld.h"
#include "platform/ui/Toggle.h"

namespace bh::test {
namespace {

TEST(ToggleTest, TapsFlipTheStateAndTheCheckMark) {
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("C");
  Image* box = ui.MakeImage("Toggle", canvas, {0, 0}, {40, 40});
  Image* check = ui.MakeImage("Checkmark", box, {0, 0}, {30, 30});
  auto* toggle = box->GetGameObject()->AddComponent<Toggle>();
  toggle->graphic.Reset(check);
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });

  ui.Tap(ui.At({0, 0}));
  EXPECT_FALSE(toggle->GetIsOn());
  EXPECT_FLOAT_EQ(check->GetRendererAlpha(), 0.0f);
  ui.Tap(ui.At({0, 0}));
  EXPECT_TRUE(toggle->GetIsOn());
  EXPECT_FLOAT_EQ(check->GetRendererAlpha(), 1.0f);
  // The second tap left the toggle on, so setting it on again is no change, and the next call
  // changes it silently. The list therefore holds just the two taps: false, then true.
  toggle->SetIsOn(true);
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));

  // The toggle is off here, so a tap that still got through would turn it on.
  toggle->interactable = false;
  ui.Tap(ui.At({0, 0}));
  EXPECT_FALSE(toggle->GetIsOn());
}

}  // namespace
}  // namespace bh::test
