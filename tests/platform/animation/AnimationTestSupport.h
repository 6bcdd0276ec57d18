#pragma once
// A game stepped in sixteenths of a second (exact in binary, so clip times land where planned),
// controllers loaded from inline text, and a receiver that records the animation events it gets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/core/Game.h"

namespace bh::test {

inline constexpr double kFrame = 1.0 / 16.0;

inline std::unique_ptr<Game> MakeAnimationGame(double frameSeconds = kFrame) {
  GameOptions o;
  o.consoleLog = false;
  o.clock = std::make_unique<FixedClock>(frameSeconds);
  auto game = std::make_unique<Game>(std::move(o));
  Animations(*game);  // at start-up, as the application does
  return game;
}

/// Loads a controller into the game's library; fails the test on any error.
inline void LoadController(Game& game, const std::string& json, const std::string& file = "test.json") {
  auto errors = AnimatorControllers(game).LoadText(json, file);
  for (const auto& e : errors) ADD_FAILURE() << e.ToString();
}

/// Loads a clip into the game's library; fails the test on any error.
inline void LoadClip(Game& game, const std::string& json, const std::string& file) {
  auto errors = AnimationClips(game).LoadText(json, file);
  for (const auto& e : errors) ADD_FAILURE() << e.ToString();
}

/// Collects every warning the game logs.
struct Warnings {
  std::vector<std::string> lines;
  explicit Warnings(Game& game) {
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning) lines.push_back(e.message);
    });
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

struct EventCall {
  std::string name;
  int frame = 0;
  MethodArg arg;
};

/// Receives the events used in the tests and writes them down with the frame they came in.
class EventReceiver : public Component {
  BH_COMPONENT(EventReceiver, Component)

 public:
  std::vector<EventCall> calls;

  static void RegisterMethods(MethodTableBuilder<EventReceiver>& m) {
    m.Add("Bang", &EventReceiver::Bang);
    m.Add("Start0", &EventReceiver::Start0);
    m.Add("Mid", &EventReceiver::Mid);
    m.Add("End", &EventReceiver::End);
    m.Add("ShootBullet", &EventReceiver::ShootBullet);
    m.Add("TakeInt", &EventReceiver::TakeInt);
    m.Add("TakeFloat", &EventReceiver::TakeFloat);
    m.Add("TakeString", &EventReceiver::TakeString);
  }

  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& c : calls) n += c.name == name;
    return n;
  }
  std::vector<int> Frames(const std::string& name) const {
    std::vector<int> out;
    for (const auto& c : calls)
      if (c.name == name) out.push_back(c.frame);
    return out;
  }

 private:
  void Note(const char* name, MethodArg arg = {}) {
    calls.push_back({name, GetGame().Time().frameCount, std::move(arg)});
  }
  void Bang() { Note("Bang"); }
  void Start0() { Note("Start0"); }
  void Mid() { Note("Mid"); }
  void End() { Note("End"); }
  void ShootBullet() { Note("ShootBullet"); }
  void TakeInt(int v) { Note("TakeInt", v); }
  void TakeFloat(float v) { Note("TakeFloat", v); }
  void TakeString(std::string v) { Note("TakeString", std::move(v)); }
};

struct Rig {
  GameObject* object = nullptr;
  Animator* animator = nullptr;
  EventReceiver* receiver = nullptr;
};

inline Rig MakeRig(Game& game, const std::string& controllerName, const std::string& objectName = "Soldier") {
  Rig r;
  r.object = game.CreateGameObject(objectName);
  r.receiver = r.object->AddComponent<EventReceiver>();
  r.animator = r.object->AddComponent<Animator>();
  r.animator->controller = controllerName;
  return r;
}

}  // namespace bh::test
