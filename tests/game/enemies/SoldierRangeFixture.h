#pragma once
// The authored soldiers of the content in the small fixture level tests/fixtures/soldiers/Range.json:
// the shipped content installed, the level loaded with its navigation mesh, the player's recorder
// found, and every game event kept in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DamageTestSupport.h"
#include "content/ContentRuntime.h"
#include "game/GameComponents.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "platform/navigation/NavMeshSystem.h"

namespace bh::test {

class SoldierRangeFixture : public ::testing::Test {
 protected:
  Game game{PhysicsStepPerFrame()};
  std::vector<GameplayEvent> events;
  RecPlayer* player = nullptr;

  void SetUp() override {
    RuntimeOptions o;
    o.contentRoot = std::string(BRASSHOLD_SOURCE_DIR) + "/content";
    o.registerGameComponents = [](ComponentRegistry& r) {
      RegisterGameComponents(r);
      r.Register<RecPlayer>();
    };
    ContentError e;
    ASSERT_TRUE(InstallContent(game, o, &e)) << e.ToString();
    Events(game).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
    Scene& scene = game.CreateScene("Range");
    ASSERT_TRUE(Content(game)->loader->LoadSceneFile(
        std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/soldiers/Range.json", scene, &e))
        << e.ToString();
    Navigation(game)->BuildForLoadedScenes();
    player = game.FindObjectOfType<RecPlayer>();
    ASSERT_NE(player, nullptr);
  }

  SoldierCoverShootingAI* Soldier(const std::string& name) {
    GameObject* go = game.Find(name);
    return go ? go->GetComponent<SoldierCoverShootingAI>() : nullptr;
  }

  /// Runs frames until 'done' holds or 'seconds' of game time went by; true when it held.
  template <class Pred>
  bool StepUntil(Pred done, double seconds) {
    const double end = game.Time().time + seconds;
    while (!done()) {
      if (game.Time().time > end) return false;
      game.Frame();
    }
    return true;
  }
};

}  // namespace bh::test
