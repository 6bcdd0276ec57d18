#pragma once
// Shows exactly one level object of its environment scene when the scene starts: the tutorial
// level while the tutorial is pending, else the level the saved progress points at.
#include <vector>

#include "game/core/ContentRecords.h"
#include "platform/core/Component.h"

namespace bh {

class LevelBridge : public Component {
  BH_COMPONENT(LevelBridge, Component)

 public:
  Handle<GameObject> TutorialLevel;
  std::vector<Missions> _mission;

  void Awake() override;
  /// The level object shown by the last selection, or null.
  GameObject* ShownLevel() const { return shown_.Get(); }

  static void DescribeFields(FieldBuilder<LevelBridge>& f) {
    f("TutorialLevel", &LevelBridge::TutorialLevel)("_mission", &LevelBridge::_mission);
  }

 private:
  void SelectLevel();
  void TakeModeFromTheSave();
  void FillModeLevelCount();
  Handle<GameObject> shown_;
};

}  // namespace bh
