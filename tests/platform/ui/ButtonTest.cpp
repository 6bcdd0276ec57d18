/*
 * Drives a button through taps and direct presses and checks what its click event runs, in which
 * order, and which image it tints. The fixture builds a new scene for each test, with one button
 * at the centre of a canvas that Tap hits. Two kinds of callee are told apart: calls bound to an
 * object and a method name, which are data and survive copying and clearing, and listeners added
 * from code, which do not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"

namespace bh::test {
namespace {

// A scene component that buttons bind to by name.
class MenuActions : public Component {
  BH_COMPONENT(MenuActions, Component)

 public:
  std::vector<std::string> calls;
  void Play() { calls.push_back("Play"); }
  void OpenPanel(int index) { calls.push_back("OpenPanel " + std::to_string(index)); }
  // A bound call finds its method by the string given here, so a renamed string breaks the
  // bindings that use it even though the C++ still compiles.
  static void RegisterMethods(MethodTableBuilder<MenuActions>& m) {
    m.Add("Play", &MenuActions::Play);
    m.Add("OpenPanel", &MenuActions::OpenPanel);
  }
};

class ButtonTest : public ::testing::Test {
 protected:
  // Must stay the first member: canvas and button are built from it by their initializers, which
  // run in declaration order.
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");
  Button* button = ui.MakeButton("Play", canvas, {0, 0}, {200, 80});
  std::vector<std::string> heard;
  void Tap() { ui.Tap(ui.At({0, 0})); }
};

TEST_F(ButtonTest, ListenersCanBeAddedRemovedAndCleared) {
  auto a = button->onClick.AddListener([&] { heard.push_back("a"); });
  button->onClick.AddListener([&] { heard.push_back("b"); });
  Tap();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"})) << "in the order added";

  button->onClick.RemoveListener(a);
  button->onClick.RemoveListener(a);  // removing twice is harmless
  Tap();
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "b"}));

  button->onClick.RemoveAllListeners();
  Tap();
  EXPECT_EQ(heard.size(), 3u);
  EXPECT_EQ(button->onClick.ListenerCount(), 0u);
}

TEST_F(ButtonTest, CallsBoundByNameRunBeforeCodeListenersAndSurviveRemoveAll) {
  auto* actions = ui.game.CreateGameObject("MenuManager")->AddComponent<MenuActions>();
  button->onClick.calls.push_back(EventCall{Handle<GameObject>(actions->GetGameObject()), "Play"});
  // The type name and the value travel with the call, so this one arrives as OpenPanel(2) and logs
  // "OpenPanel 2".
  EventCall open{Handle<GameObject>(actions->GetGameObject()), "OpenPanel", "int", 2};
  button->onClick.calls.push_back(open);
  // Writes into the component's own list so that bound calls and listeners share one sequence and
  // their order can be compared.
  button->onClick.AddListener([&] { actions->calls.push_back("listener"); });
  Tap();
  EXPECT_EQ(actions->calls, (std::vector<std::string>{"Play", "OpenPanel 2", "listener"}));

  button->onClick.RemoveAllListeners();
  Tap();
  // Three entries from the first tap plus the two bound calls from the second.
  EXPECT_EQ(actions->calls.size(), 5u);
  ui.game.Destroy(actions->GetGameObject());
  ui.game.Frame();
  Tap();  // a bound target that is gone is skipped
}

TEST_F(ButtonTest, ACopiedButtonKeepsItsBoundCallsButNotTheOriginalsListeners) {
  auto* actions = ui.game.CreateGameObject("MenuManager")->AddComponent<MenuActions>();
  button->onClick.calls.push_back(EventCall{Handle<GameObject>(actions->GetGameObject()), "Play"});
  button->onClick.AddListener([&] { heard.push_back("original's listener"); });
  GameObject* copy = ui.game.Instantiate(*button->GetGameObject(), button->GetTransform()->GetParent());
  // Moves the copy clear of the original: at 80 high they span 160 to 240 and -40 to 40, so the
  // tap can reach just one of them.
  copy->GetComponent<RectTransform>()->SetAnchoredPosition({0, 200});
  Button* copied = copy->GetComponent<Button>();
  copied->onClick.AddListener([&] { heard.push_back("copy's listener"); });
  ui.Tap(ui.At({0, 200}));
  EXPECT_EQ(actions->calls, (std::vector<std::string>{"Play"}));
  EXPECT_EQ(heard, (std::vector<std::string>{"copy's listener"}));
  EXPECT_EQ(copied->GetImage(), copy->GetComponent<Image>()) << "the copy tints its own image";
}

TEST_F(ButtonTest, PressRunsTheClickOnlyWhenTheButtonCanBeUsed) {
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  button->Press();
  button->interactable = false;
  button->Press();
  // Restored so that the canvas group is the sole reason the next press is refused.
  button->interactable = true;
  button->GetGameObject()->AddComponent<CanvasGroup>()->interactable = false;
  button->Press();
  EXPECT_FALSE(button->IsInteractable());
  EXPECT_EQ(button->CurrentSelectionState(), Selectable::SelectionState::Disabled);
  // With the group disabled its veto is gone, which leaves the inactive object as the reason for
  // the last refusal.
  button->GetGameObject()->GetComponent<CanvasGroup>()->SetEnabled(false);
  button->GetGameObject()->SetActive(false);
  button->Press();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, TheButtonImageIsItsTargetGraphicAndCanBeReplaced) {
  EXPECT_EQ(button->GetImage(), button->GetComponent<Image>());
  Image* other = ui.MakeImage("icon", button, {0, 0}, {10, 10});
  button->SetImage(other);
  EXPECT_EQ(button->GetImage(), other);
  button->interactable = false;
  EXPECT_EQ(other->TintColor(), button->colors.disabledColor);
  EXPECT_EQ(button->GetComponent<Image>()->TintColor(), Color::white()) << "the old target is no longer tinted";
}

}  // namespace
}  // namespace bh::test
