// The HUD line that tells the player their progress is not being saved, over a real save whose
// disk is made to refuse writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "game/presentation/SaveProblemNotice.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"
#include "platform/save/FaultyVfs.h"
#include "platform/save/SaveTestSupport.h"
#include "platform/save/SqlitePreferenceStore.h"
#include "platform/ui/Text.h"

namespace bh {
namespace {

using ::testing::HasSubstr;

class SaveProblemNoticeTest : public ::testing::Test {
 protected:
  test::TempDirectory dir;
  // The store is opened with this file system's name, so faults set here reach its real writes.
  test::FaultyVfs vfs{"faulty-notice"};
  SqlitePreferenceStore* store = nullptr;  // owned by the game, which is made after it
  // Options() runs while this member is initialised and uses dir, vfs and store, so those must
  // stay declared above it. The reverse order of destruction also lets the game close its store
  // while the file system and the directory still exist.
  Game game{Options()};
  GameObject* line = nullptr;

  GameOptions Options() {
    auto opened = SqlitePreferenceStore::Open(dir.File("save.db"), {vfs.Name(), [](const std::string&) {}});
    EXPECT_TRUE(opened.store) << opened.error;
    // Taken before the move below, which leaves opened.store empty.
    store = opened.store.get();
    GameOptions options;
    options.prefs = std::move(opened.store);
    options.consoleLog = false;
    return options;
  }

  void SetUp() override {
    GameObject* hud = game.CreateGameObject("Save Notice");
    line = game.CreateGameObject("Message", hud->GetTransform());
    line->AddComponent<Text>();
    line->SetActive(false);
    // The notice sits on the parent, which stays active; on the hidden line itself it could not
    // bring that line back.
    hud->AddComponent<SaveProblemNotice>()->message = line->GetComponent<Text>();
    game.Frame();
  }
};

TEST_F(SaveProblemNoticeTest, ShowsWhileWritesFailAndGoesOnceTheyAreSaved) {
  DataController::SetCash(10);
  game.Frame();
  EXPECT_FALSE(line->ActiveSelf()) << "nothing to tell while the save works";

  vfs.Set(test::FaultyVfs::Fault::DiskFull);
  DataController::SetCash(20);
  game.Frame();
  ASSERT_TRUE(line->ActiveSelf()) << "shown in the first frame after the refused write";
  EXPECT_THAT(line->GetComponent<Text>()->text, HasSubstr("NOT SAVED"));
  EXPECT_THAT(line->GetComponent<Text>()->text, HasSubstr("free some disk space"));
  EXPECT_EQ(DataController::Cash(), 20) << "the game plays on with the value";

  vfs.Set(test::FaultyVfs::Fault::None);
  // Saves explicitly instead of waiting for a later write to succeed.
  ASSERT_TRUE(store->Save());
  game.Frame();
  EXPECT_FALSE(line->ActiveSelf());
  // Reads the file itself, since the cash value in memory was already 20 while the disk refused
  // it.
  EXPECT_EQ(test::ReadSavedInts(dir.File("save.db"))["Cash"], 20) << "the refused write was kept and made";
}

}  // namespace
}  // namespace bh
