// The saved player data: every accessor against the key, kind, default and encoding it stands for.
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/core/DataController.h"
#include "platform/core/Game.h"
#include "platform/save/MemoryPreferenceStore.h"

namespace bh {
namespace {

// Options for a quiet game over an in-memory store; 'store' is left pointing at that store.
GameOptions QuietOptions(MemoryPreferenceStore** store) {
  GameOptions options;
  auto memory = std::make_unique<MemoryPreferenceStore>();
  *store = memory.get();
  // Moving the unique_ptr hands over ownership but leaves the store at the same address, so the
  // caller's raw pointer stays good for as long as the new owner keeps the store.
  options.prefs = std::move(memory);
  options.consoleLog = false;
  return options;
}

// The order of the members matters. 'memory' comes before 'game' because building the options
// writes the pointer into it; declared later, its own nullptr initializer would wipe that out.
// 'prefs' comes after 'game' because it refers to the game's store. DataController's functions are
// static and take no game, so they work on the current one, and constructing 'game' is enough
// here.
class DataControllerTest : public ::testing::Test {
 protected:
  MemoryPreferenceStore* memory = nullptr;
  Game game{QuietOptions(&memory)};
  PreferenceStore& prefs = game.Prefs();
};

// The keys are spelled out here rather than taken from SaveKeys, so a misspelt constant shows up.
struct IntAccessor {
  const char* key;
  int (*get)();
  void (*set)(int);
  // What the getter returns when the key is missing or holds a value of another kind.
  int freshValue;
};
// One row per accessor; the tests loop over the table, so a new row is covered by the default, key
// and wrong-kind checks at once. Key and function name can differ, as with "TutorialSlot" and
// WeaponTutorialSlot.
const IntAccessor kIntAccessors[] = {
    {"HeadShot", DataController::HeadShot, DataController::SetHeadShot, 0},
    {"Cash", DataController::Cash, DataController::SetCash, 0},
    {"Gold", DataController::Gold, DataController::SetGold, 0},
    {"LevelComplete", DataController::LevelComplete, DataController::SetLevelComplete, 0},
    {"EquippedWeaponSlot1", DataController::EquippedWeaponIndexSlot1, DataController::SetEquippedWeaponIndexSlot1, 0},
    {"EquippedWeaponSlot2", DataController::EquippedWeaponIndexSlot2, DataController::SetEquippedWeaponIndexSlot2, -1},
    {"PlayerHealth", DataController::PlayerHealth, DataController::SetPlayerHealth, 2},
    {"PlayerGrenade", DataController::PlayerGrenade, DataController::SetPlayerGrenade, 2},
    {"PlayerDrone", DataController::PlayerDrone, DataController::SetPlayerDrone, 1},
    {"AirStrikeAbility", DataController::AirStrikeAbility, DataController::SetAirStrikeAbility, 2},
    {"RpgAbility", DataController::RpgAbility, DataController::SetRpgAbility, 2},
    {"WeaponTutorialSequenceID", DataController::WeaponTutorialSequenceID, DataController::SetWeaponTutorialSequenceID,
     1},
    {"TutorialSlot", DataController::WeaponTutorialSlot, DataController::SetWeaponTutorialSlot, 2},
    {"LevelRewardWeaponCompleteIndex", DataController::LevelRewardWeaponCompleteIndex,
     DataController::SetLevelRewardWeaponCompleteIndex, 0},
};

struct FloatAccessor {
  const char* key;
  float (*get)();
  void (*set)(float);
  // Compared exactly, without a tolerance, since a default is handed back and not calculated.
  float freshValue;
};
const FloatAccessor kFloatAccessors[] = {
    {"MusicVolume", DataController::MusicVolume, DataController::SetMusicVolume, 0.0f},
    {"GameplayMusicVolume", DataController::GameplayMusicVolume, DataController::SetGameplayMusicVolume, 0.0f},
    {"SfxVolume", DataController::SfxVolume, DataController::SetSfxVolume, 1.0f},
    {"MissionFill", DataController::MissionFill, DataController::SetMissionFill, 0.0f},
};

struct TextAccessor {
  const char* key;
  std::string (*get)();
  void (*set)(std::string_view);
  const char* freshValue;
};
// The keys say "Select" while the functions say "Selected"; a key changed to match would no longer
// find values already saved.
const TextAccessor kTextAccessors[] = {
    {"SelectMode", DataController::SelectedMode, DataController::SetSelectedMode, "Desert Mission 1"},
    {"SelectEnvironment", DataController::SelectedEnvironment, DataController::SetSelectedEnvironment, "Desert"},
};

// The accessors deal in bool, but the store holds text, so these rows need tests of their own for
// the encoding.
struct FlagAccessor {
  const char* key;
  bool (*get)();
  void (*set)(bool);
  bool freshValue;
};
// Tutorial and TutorialMission default to true. Those two rows show the difference between a text
// that reads false and a missing key that falls back to the default.
const FlagAccessor kFlagAccessors[] = {
    {"UnlockSlot2", DataController::UnlockSlot2, DataController::SetUnlockSlot2, false},
    {"Tutorial", DataController::Tutorial, DataController::SetTutorial, true},
    {"TutorialMission", DataController::TutorialMission, DataController::SetTutorialMission, true},
    {"IsWeaponTutorial", DataController::IsWeaponTutorial, DataController::SetIsWeaponTutorial, false},
    {"GameplayWeaponSlotTutorial", DataController::IsGameplayWeaponSlotTutorial,
     DataController::SetIsGameplayWeaponSlotTutorial, false},
};

TEST_F(DataControllerTest, FreshInstallReadsEveryDefaultWithoutWritingAnything) {
  for (const auto& a : kIntAccessors) EXPECT_EQ(a.get(), a.freshValue) << a.key;
  for (const auto& a : kFloatAccessors) EXPECT_EQ(a.get(), a.freshValue) << a.key;
  for (const auto& a : kTextAccessors) EXPECT_EQ(a.get(), a.freshValue) << a.key;
  for (const auto& a : kFlagAccessors) EXPECT_EQ(a.get(), a.freshValue) << a.key;
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"), 0);
  EXPECT_EQ(DataController::GetEnvironmentProgress("Snow Mission 3", "Snow"), 0);
  EXPECT_FALSE(DataController::GetWeaponUnlocked(0));
  EXPECT_FALSE(DataController::GetWeaponUnlocked(7));
  // The enemy health values have a starting value of 150 but no key in the save.
  EXPECT_EQ(DataController::NormalEnemyHealth(), 150.0f);
  EXPECT_EQ(DataController::SpecialEnemyHealth(), 150.0f);
  // Kept last so that it covers each read above: a getter that stored its default on first use
  // would leave a key behind.
  EXPECT_EQ(memory->Count(), 0u);
}

// Each direction is checked against the store itself. A getter and setter sharing the same wrong
// key would pass a plain round trip, but not this. The count at the end catches two rows that
// share a key: 14 rows must leave 14 keys.
TEST_F(DataControllerTest, IntegerAccessorsUseTheirKeys) {
  for (const auto& a : kIntAccessors) {
    a.set(37);
    // The fallback of -999 differs from the value written, so a missing key cannot pass for a
    // successful write.
    EXPECT_EQ(prefs.GetInt(a.key, -999), 37) << a.key;
    prefs.SetInt(a.key, 41);
    EXPECT_EQ(a.get(), 41) << a.key;
  }
  // Every accessor has a key of its own: no two writes above landed on the same key.
  EXPECT_EQ(memory->Count(), std::size(kIntAccessors));
}

TEST_F(DataControllerTest, FloatAccessorsUseTheirKeys) {
  for (const auto& a : kFloatAccessors) {
    // 0.625 and 0.125 are exact in binary, so equality is reliable, and both lie within 0..1, so
    // the clamping of volumes and fills leaves them alone.
    a.set(0.625f);
    EXPECT_EQ(prefs.GetFloat(a.key, -1.0f), 0.625f) << a.key;
    prefs.SetFloat(a.key, 0.125f);
    EXPECT_EQ(a.get(), 0.125f) << a.key;
  }
}

TEST_F(DataControllerTest, TextAccessorsUseTheirKeys) {
  for (const auto& a : kTextAccessors) {
    // Stored under both keys, though it is no environment name: the accessors pass text through
    // without checking it against known names.
    a.set("Snow Mission 2");
    EXPECT_EQ(prefs.GetString(a.key), "Snow Mission 2") << a.key;
    prefs.SetString(a.key, "");
    EXPECT_EQ(a.get(), "") << a.key;
  }
}

TEST_F(DataControllerTest, FlagsAreStoredAsTheTextsTrueAndFalse) {
  for (const auto& a : kFlagAccessors) {
    a.set(true);
    EXPECT_EQ(prefs.GetString(a.key), "true") << a.key;
    EXPECT_TRUE(a.get()) << a.key;
    a.set(false);
    EXPECT_EQ(prefs.GetString(a.key), "false") << a.key;
    EXPECT_FALSE(a.get()) << a.key;
  }
}

// A stored text and an absent one behave differently. For Tutorial, whose default is true, "True"
// reads false because the text does not match exactly, while a deleted key reads true.
TEST_F(DataControllerTest, FlagReadsTrueOnlyForExactlyTrue) {
  struct Stored {
    const char* text;
    bool reads;
  };
  const Stored stored[] = {{"true", true}, {"True", false}, {"TRUE", false},  {"1", false},
                           {"yes", false}, {"", false},     {" true", false}, {"true ", false}};
  for (const auto& a : kFlagAccessors) {
    for (const auto& s : stored) {
      prefs.SetString(a.key, s.text);
      EXPECT_EQ(a.get(), s.reads) << a.key << " = \"" << s.text << "\"";
    }
    // The loop above leaves a text under the key, which has to go before the default can show.
    prefs.DeleteKey(a.key);
    EXPECT_EQ(a.get(), a.freshValue) << a.key << " missing";
    // A value of another kind is not a flag text: the default stands.
    prefs.SetInt(a.key, 1);
    // IsWeaponTutorial still reads false here, so the integer 1 is not converted to true.
    EXPECT_EQ(a.get(), a.freshValue) << a.key << " stored as an integer";
  }
}

// Nothing is converted between kinds. The text "5" under "PlayerHealth" reads as the default 2,
// and the integer 1 under "MusicVolume" reads as 0, not 1.
TEST_F(DataControllerTest, ValuesOfAnotherKindReadAsTheDefault) {
  for (const auto& a : kIntAccessors) {
    prefs.SetString(a.key, "5");
    EXPECT_EQ(a.get(), a.freshValue) << a.key;
  }
  for (const auto& a : kFloatAccessors) {
    prefs.SetInt(a.key, 1);
    EXPECT_EQ(a.get(), a.freshValue) << a.key;
  }
  for (const auto& a : kTextAccessors) {
    prefs.SetFloat(a.key, 1.0f);
    EXPECT_EQ(a.get(), a.freshValue) << a.key;
  }
}

TEST_F(DataControllerTest, EnvironmentProgressKeyIsAPlainConcatenation) {
  DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 3);
  EXPECT_EQ(prefs.GetInt("Desert Mission 1_Desert_Progress", -1), 3);
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"), 3);
  // Mode and environment both take part in the key, so changing either one leads to a separate
  // counter.
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 2", "Desert"), 0);
  EXPECT_EQ(DataController::GetEnvironmentProgress("Desert Mission 1", "Snow"), 0);

  // Names with underscores can meet on one key; the content must avoid such pairs.
  DataController::SetEnvironmentProgress("Mode_A", "B", 5);
  // "Mode_A" + "_" + "B" and "Mode" + "_" + "A_B" both give "Mode_A_B", so the 5 stored for one
  // pair is read back for the other.
  EXPECT_EQ(DataController::GetEnvironmentProgress("Mode", "A_B"), 5);
  EXPECT_TRUE(prefs.HasKey("Mode_A_B_Progress"));
}

// The setter stores the number as given, and the getter compares it with 1. A 2 therefore stays 2
// in the save and still reads as locked.
TEST_F(DataControllerTest, WeaponIsUnlockedExactlyWhenStoredAsOne) {
  struct Stored {
    int value;
    bool unlocked;
  };
  for (const Stored s : {Stored{1, true}, Stored{0, false}, Stored{2, false}, Stored{-1, false}}) {
    DataController::SetWeaponUnlocked(12, s.value);
    EXPECT_EQ(prefs.GetInt("WeaponUnlocked_12", -99), s.value);
    EXPECT_EQ(DataController::GetWeaponUnlocked(12), s.unlocked) << "stored " << s.value;
  }
  // Weapon 1 was never written. Its key is the beginning of weapon 12's key, but the lookup needs
  // the whole key to match.
  EXPECT_FALSE(DataController::GetWeaponUnlocked(1));
  // The index is not limited to a range; a negative one keeps its minus sign in the key.
  DataController::SetWeaponUnlocked(-3, 1);
  EXPECT_TRUE(prefs.HasKey("WeaponUnlocked_-3"));
  EXPECT_TRUE(DataController::GetWeaponUnlocked(-3));
}

// A save edited or damaged outside the game can hold any number; amounts read as 0 rather than
// negative, volumes and fills within 0..1, each reported once.
TEST_F(DataControllerTest, OutOfRangeSavedValuesReadClampedWithOneWarningPerKey) {
  std::vector<std::string> warnings;
  // Subscribed before the first bad value is read. Other kinds of log entry are left out so that
  // they cannot upset the count.
  game.GetLog().Subscribe([&](const LogEntry& e) {
    if (e.type == LogType::Warning) warnings.push_back(e.message);
  });
  struct IntCase {
    const char* key;
    int (*get)();
  };
  // Cash has to stay the first row, since the check on warnings[0] expects its name. The last
  // getter takes arguments, so a lambda without captures wraps it to fit the function pointer.
  const IntCase ints[] = {
      {"Cash", DataController::Cash},
      {"Gold", DataController::Gold},
      {"HeadShot", DataController::HeadShot},
      {"LevelComplete", DataController::LevelComplete},
      {"PlayerGrenade", DataController::PlayerGrenade},
      {"LevelRewardWeaponCompleteIndex", DataController::LevelRewardWeaponCompleteIndex},
      {"Desert Mission 1_Desert_Progress",
       [] { return DataController::GetEnvironmentProgress("Desert Mission 1", "Desert"); }},
  };
  for (const IntCase& c : ints) {
    // Read twice on purpose: the second read must be clamped as well, but must not warn again.
    prefs.SetInt(c.key, -5);
    EXPECT_EQ(c.get(), 0) << c.key;
    EXPECT_EQ(c.get(), 0) << c.key;
  }
  struct FloatCase {
    const char* key;
    float stored;
    float reads;
  };
  // One value above the range, one below, and NaN. NaN fails both the "less than 0" and the
  // "greater than 1" comparison, so a plain clamp would let it through; it has to read as 0.
  const FloatCase floats[] = {
      {"SfxVolume", 7.0f, 1.0f},
      {"MusicVolume", -0.5f, 0.0f},
      {"GameplayMusicVolume", std::numeric_limits<float>::quiet_NaN(), 0.0f},
  };
  for (const FloatCase& c : floats) prefs.SetFloat(c.key, c.stored);
  EXPECT_EQ(DataController::SfxVolume(), 1.0f);
  EXPECT_EQ(DataController::MusicVolume(), 0.0f);
  EXPECT_EQ(DataController::GameplayMusicVolume(), 0.0f);
  EXPECT_EQ(DataController::SfxVolume(), 1.0f);

  // 7 integer keys and 3 float keys make 10 warnings, although the getters ran 18 times. Fatal on
  // a mismatch, because the next check indexes the list.
  ASSERT_EQ(warnings.size(), std::size(ints) + std::size(floats)) << "one warning per key, however often it is read";
  EXPECT_NE(warnings[0].find("'Cash'"), std::string::npos) << warnings[0];
  // The clamp applies to the value returned; the save keeps its -5 until something sets the key.
  EXPECT_EQ(prefs.GetInt("Cash"), -5) << "reading does not write";
  // Values in range read as they are, without a warning.
  prefs.SetInt("Cash", 0);
  prefs.SetInt("PlayerGrenade", 3);
  EXPECT_EQ(DataController::PlayerGrenade(), 3);
  EXPECT_EQ(warnings.size(), std::size(ints) + std::size(floats));
}

// These strings are the save format. Changing one makes values saved under the old key read as
// missing, so the expected texts are written out in full. No game is needed, as the keys are built
// without a store.
TEST(SaveKeys, ComposedKeysAreBuiltAsTheOtherPartsOfTheGameExpect) {
  struct Case {
    std::string built;
    const char* expected;
  };
  const Case cases[] = {
      {SaveKeys::EnvironmentProgress("Desert Mission 1", "Desert"), "Desert Mission 1_Desert_Progress"},
      {SaveKeys::WeaponUnlocked(12), "WeaponUnlocked_12"},
      {SaveKeys::WeaponUnlocked(0), "WeaponUnlocked_0"},
      {SaveKeys::ModeMissionFill("Desert Mission 1"), "MissionFill_Desert Mission 1"},
      {SaveKeys::WeaponRewardClaimed(4), "WeaponRewardClaimed_4"},
      {SaveKeys::AchievementClaim("ach_kill_100"), "ACH_CLAIM_ach_kill_100"},
      {SaveKeys::TutorialHasPlayed("Grenade"), "Grenade_HasPlayed"},
      {SaveKeys::TutorialButtonUnlocked("Grenade"), "Grenade_ButtonUnlocked"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);

  // Comparing a string_view with a C string compares the characters, not the addresses.
  const std::pair<std::string_view, const char*> fixed[] = {
      {SaveKeys::WeaponPlayedLevels, "WeaponPlayedLevels"},
      {SaveKeys::StatKills, "STAT_KILLS"},
      {SaveKeys::StatWeapons, "STAT_WEAPONS"},
      {SaveKeys::LastLoginDate, "LastLoginDate"},
      {SaveKeys::SessionDayCount, "SessionDayCount"},
      {SaveKeys::RevenueAdd, "revenue_add"},
      {SaveKeys::RevenueAddOnImpression, "revenue_add_OnImpression"},
      {SaveKeys::ImpressionCount, "ImpressionCount"},
  };
  for (const auto& [key, expected] : fixed) EXPECT_EQ(key, expected);
  EXPECT_EQ(SaveKeys::SessionDayCountDefault, 1);
  // This default is text, unlike the integer default above it.
  EXPECT_EQ(SaveKeys::RevenueDefault, "0");
}

// Two games are alive at once, and the static accessors must follow whichever is current. Cash
// shows that the saves are separate, and the health values show that state held outside the save
// is separate too.
TEST(DataControllerGames, EachGameHasItsOwnSaveAndEnemyHealth) {
  MemoryPreferenceStore* firstStore = nullptr;
  MemoryPreferenceStore* secondStore = nullptr;
  Game first(QuietOptions(&firstStore));
  DataController::SetCash(500);
  // Neither health setter may add a key: the count of 1 at the end is for Cash alone.
  DataController::SetNormalEnemyHealth(220.0f);
  DataController::SetSpecialEnemyHealth(400.0f);
  {
    Game second(QuietOptions(&secondStore));
    // Made current explicitly, so the checks below are sure to address the second game.
    second.MakeCurrent();
    EXPECT_EQ(DataController::Cash(), 0);
    EXPECT_EQ(DataController::NormalEnemyHealth(), 150.0f);
    EXPECT_EQ(DataController::SpecialEnemyHealth(), 150.0f);
    // Differs from the first game's 220, so a value shared between games would show up after the
    // switch back.
    DataController::SetNormalEnemyHealth(90.0f);
    DataController::SetGold(9);
    EXPECT_EQ(secondStore->GetInt("Gold"), 9);
  }
  // The second game is destroyed at the end of the block, so the first must be current again
  // before any accessor is called.
  first.MakeCurrent();
  EXPECT_EQ(DataController::Cash(), 500);
  EXPECT_EQ(DataController::NormalEnemyHealth(), 220.0f);
  EXPECT_EQ(DataController::SpecialEnemyHealth(), 400.0f);
  // The health values are never saved.
  EXPECT_EQ(firstStore->Count(), 1u);
}

}  // namespace
}  // namespace bh
