// The bot goes on with the game by the button a person would press (NEXT after a win, RESTART
// after a defeat, PLAY on the menu), read from each button's label as it stands that frame.
#include <gtest/gtest.h>

#include <string>

#include "game/autoplay/AutoplayBot.h"
#include "platform/core/Game.h"
#include "platform/display/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace bh::test {
namespace {

struct PanelWorld {
  Game game{GameOptions{.consoleLog = false}};
  Canvas* canvas = nullptr;

  PanelWorld() {
    game.State<bh::Screen>() = bh::Screen{1280, 720, 96};
    GameObject* c = game.CreateGameObject("Canvas");
    c->AddComponent<RectTransform>();
    canvas = c->AddComponent<Canvas>();
    AutoplayBot::Install(game);
  }

  GameObject* Child(const std::string& name, GameObject* parent, Vector2 size) {
    GameObject* go = game.CreateGameObject(name, parent->GetTransform());
    go->AddComponent<RectTransform>()->SetSizeDelta(size);
    return go;
  }

  // A button at 'x' whose label lies 'depth' objects below it, after an image that holds no text.
  Text* AddButton(const std::string& name, float x, const std::string& label, int depth, Button** button, int* clicks) {
    GameObject* go = Child(name, canvas->GetGameObject(), {160, 60});
    go->GetComponent<RectTransform>()->SetAnchoredPosition({x, 0});
    go->AddComponent<Image>();
    *button = go->AddComponent<Button>();
    (*button)->onClick.AddListener([clicks] { ++*clicks; });
    Child("Highlight", go, {150, 50})->AddComponent<Image>()->raycastTarget = false;
    GameObject* holder = go;
    for (int i = 1; i < depth; ++i) holder = Child("Icon", holder, {140, 40});
    Text* text = Child("Label", holder, {140, 40})->AddComponent<Text>();
    text->raycastTarget = false;
    text->text = label;
    return text;
  }

  void Run(double seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) game.Frame();
  }
};

TEST(PanelButtonTest, TheBotTapsTheButtonThatGoesOnByItsLabelAsItReadsNow) {
  PanelWorld w;
  Button *resume = nullptr, *retry = nullptr, *play = nullptr;
  int resumes = 0, retries = 0, plays = 0;
  Text* resumeLabel = w.AddButton("Resume", -400, "RESUME", 1, &resume, &resumes);
  Text* retryLabel = w.AddButton("Retry", 0, "WAIT", 3, &retry, &retries);
  w.AddButton("Play", 400, "PLAY", 1, &play, &plays);
  play->interactable = false;

  w.Run(3);
  EXPECT_EQ(resumes + retries + plays, 0) << "no button that goes on can be pressed";

  retryLabel->text = "RESTART";  // a label set at run time, two objects below its button
  w.Run(3);
  EXPECT_GT(retries, 0);
  EXPECT_EQ(resumes + plays, 0);

  const int retried = retries;
  retryLabel->text = "DONE";
  play->interactable = true;
  w.Run(3);
  EXPECT_GT(plays, 0);
  EXPECT_EQ(retries, retried) << "its label no longer goes on";

  const int played = plays;
  resumeLabel->text = "NEXT";
  w.Run(3);
  EXPECT_GT(resumes, 0) << "the next level comes before the menu's play";
  EXPECT_EQ(plays, played);
}

}  // namespace
}  // namespace bh::test
