/*
 * Checks the per-game lists of active components, the singleton lookups and the per-thread current
 * game. A component joins the list of each registered role in its class chain when it becomes
 * active and enabled, leaves when that ends, and rejoins at the back. The registry tests change
 * that state and read the order through Names(). The singleton tests run the same rules over three
 * kinds of manager, and the current-game tests use threads of their own so that games from other
 * tests cannot affect them.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "platform/core/Game.h"
#include "platform/core/Registry.h"
#include "platform/core/Singleton.h"

namespace bh::test {
namespace {

// A role, a kind that plays it, and a kind that plays it and is a registry of its own.
class Targetable : public Component {
  // Makes Registry<Targetable> list instances of derived kinds. Crate and Turret both appear in
  // it, as Names() relies on.
  BH_REGISTERED_ROLE(Targetable)
 public:
  using Super = Component;
};

// Registers no role of its own, so it is listed only as a Targetable.
class Crate : public Targetable {
  BH_COMPONENT(Crate, Targetable)
};

// Registers a second role on top of the inherited one, so one instance is in two lists and must
// leave both when disabled.
class Turret : public Targetable {
  BH_COMPONENT(Turret, Targetable)
  BH_REGISTERED_ROLE(Turret)
 public:
  // Walking its own registry from a hook: the member that is disabling may not be listed.
  bool listedWhileDisabling = true;
  void OnDisable() override {
    // The flag starts as true, so a false value afterwards proves both that this hook ran and that
    // the walk did not meet this instance.
    listedWhileDisabling = false;
    for (Turret* t : Registry<Turret>(GetGame())) listedWhileDisabling |= (t == this);
  }
};

// Keeps the registry's order, which lets tests compare membership and order at once.
std::vector<std::string> Names(Game& game) {
  std::vector<std::string> out;
  for (Targetable* t : Registry<Targetable>(game)) out.push_back(t->GetName());
  return out;
}

class RegistryTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  Crate* AddCrate(const std::string& name, Transform* parent = nullptr) {
    // The object is active from the start, so the crate is listed as soon as this returns, with no
    // frame needed.
    return game.CreateGameObject(name, parent)->AddComponent<Crate>();
  }
};

TEST_F(RegistryTest, MembersAreTheActiveAndEnabledInstancesInJoiningOrder) {
  Crate* a = AddCrate("a");
  GameObject* group = game.CreateGameObject("group");
  Crate* b = AddCrate("b", group->GetTransform());
  AddCrate("c");
  EXPECT_EQ(Names(game), (std::vector<std::string>{"a", "b", "c"}));

  // Traces the order: a leaves [a, b, c], then hiding the group takes b and leaves [c]. Enabling a
  // first and showing the group second gives [c, a, b], not the original order.
  a->SetEnabled(false);
  EXPECT_EQ(Names(game), (std::vector<std::string>{"b", "c"})) << "a disabled component leaves";
  group->SetActive(false);
  EXPECT_EQ(Names(game), (std::vector<std::string>{"c"})) << "a deactivated ancestor takes its members out";
  a->SetEnabled(true);
  group->SetActive(true);
  EXPECT_EQ(Names(game), (std::vector<std::string>{"c", "a", "b"})) << "members come back at the end";

  game.Destroy(b->GetGameObject());
  EXPECT_EQ(Registry<Targetable>(game).Count(), 3u) << "listed until the end of the frame";
  game.Frame();
  EXPECT_EQ(Names(game), (std::vector<std::string>{"c", "a"}));
  // DestroyImmediate takes effect within the call, unlike Destroy above, so no frame is run before
  // the check.
  game.DestroyImmediate(a);
  EXPECT_EQ(Names(game), (std::vector<std::string>{"c"}));
}

TEST_F(RegistryTest, ObjectsBuiltHiddenOrAsTemplatesNeverJoin) {
  GameObject* built = game.CreateGameObjectForBuild("built");
  built->AddComponent<Crate>();
  EXPECT_TRUE(Registry<Targetable>(game).Empty()) << "nothing joins before the tree is activated";
  game.ActivateBuilt(*built);
  EXPECT_EQ(Registry<Targetable>(game).First(), built->GetComponent<Crate>());

  GameObject* hidden = game.CreateGameObject("hidden");
  hidden->SetActive(false);
  hidden->AddComponent<Crate>();
  // The prefab lives in the template scene and is not activated, so its crate stays out of the
  // list, just like the one under the hidden object. The count of 1 is the crate activated
  // earlier.
  GameObject* prefab = game.CreateGameObjectForBuild("prefab", nullptr, &game.TemplateScene());
  prefab->AddComponent<Crate>();
  EXPECT_EQ(Registry<Targetable>(game).Count(), 1u);
}

TEST_F(RegistryTest, AKindIsListedUnderItsOwnRoleAndEveryRoleAboveIt) {
  AddCrate("crate");
  Turret* turret = game.CreateGameObject("turret")->AddComponent<Turret>();
  EXPECT_EQ(Names(game), (std::vector<std::string>{"crate", "turret"}));
  // The turret's own list must hold it alone, although the crate shares the Targetable role.
  EXPECT_EQ(Registry<Turret>(game).ToVector(), std::vector<Turret*>{turret});
  turret->SetEnabled(false);
  EXPECT_TRUE(Registry<Turret>(game).Empty());
  EXPECT_FALSE(turret->listedWhileDisabling) << "it leaves before its OnDisable runs";
  EXPECT_EQ(Names(game), (std::vector<std::string>{"crate"}));
}

// The walk covers those members present at its start that are still listed when reached. It begins
// with c0 to c5: c0's turn removes c1, and c2's turn removes c3, c4 and c5, so only c0 and c2 are
// visited. The list left behind is c2, late, c4.
TEST_F(RegistryTest, WalkingIsSafeWhileMembersJoinAndLeave) {
  std::vector<Crate*> crates;
  for (int i = 0; i < 6; ++i) crates.push_back(AddCrate("c" + std::to_string(i)));
  std::vector<std::string> visited;
  for (Targetable* t : Registry<Targetable>(game)) {
    visited.push_back(t->GetName());
    if (t == crates[0]) {
      // The pointer in crates[1] dangles from here on; the steps below use only the other entries.
      game.DestroyImmediate(crates[1]->GetGameObject());  // not reached yet: skipped
      crates[0]->SetEnabled(false);                       // the one being visited leaves
      AddCrate("late");                                   // joins after the walk began: not visited
    }
    if (t == crates[2]) {
      for (int i = 3; i < 6; ++i) crates[i]->SetEnabled(false);
      crates[4]->SetEnabled(true);  // left and came back during the walk: after its end
    }
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"c0", "c2"}));
  EXPECT_EQ(Names(game), (std::vector<std::string>{"c2", "late", "c4"})) << "the next walk sees the changes, in order";

  // Many members leaving and joining again while nobody walks keeps the list in order.
  for (int round = 0; round < 50; ++round) {
    // Each round moves c2 from its place to the back, so fifty rounds must end in the same order
    // as one: late, c4, c2.
    crates[2]->SetEnabled(false);
    crates[2]->SetEnabled(true);
  }
  EXPECT_EQ(Names(game), (std::vector<std::string>{"late", "c4", "c2"}));
}

TEST_F(RegistryTest, EachGameHasItsOwnRegistry) {
  AddCrate("mine");
  // Lives alongside the fixture's game, so a list shared between games would show three members
  // instead of one and two.
  Game other{GameOptions{.consoleLog = false}};
  other.CreateGameObject("theirs")->AddComponent<Crate>();
  other.CreateGameObject("theirs too")->AddComponent<Crate>();
  EXPECT_EQ(Names(game), (std::vector<std::string>{"mine"}));
  EXPECT_EQ(Registry<Targetable>(other).Count(), 2u);
}

// ---- singletons read the registry ----

class ScannedManager : public Component {
  // Neither this class nor its base here registers a role, so a lookup cannot depend on a role
  // list for it.
  BH_COMPONENT(ScannedManager, Component)
};

class ListedManager : public Component {
  BH_COMPONENT(ListedManager, Component)
  BH_REGISTERED_ROLE(ListedManager)
};

// A manager found through the registry of the role it plays.
class ManagerRole : public Component {
  BH_REGISTERED_ROLE(ManagerRole)
 public:
  using Super = Component;
};
class RoleManager : public ManagerRole {
  BH_COMPONENT(RoleManager, ManagerRole)
};

template <class M>
class SingletonRulesTest : public ::testing::Test {
 protected:
  // Created anew for each manager type, so an instance kept for one type's run cannot reach the
  // next.
  Game game{GameOptions{.consoleLog = false}};
};
using ManagerKinds = ::testing::Types<ScannedManager, ListedManager, RoleManager>;
TYPED_TEST_SUITE(SingletonRulesTest, ManagerKinds);

TYPED_TEST(SingletonRulesTest, FindAndKeepSkipsHiddenKeepsItsFindAndFindsAgainOnceGone) {
  // The fixture is a template base that depends on TypeParam, so its member is only found through
  // this->.
  Game& game = this->game;
  GameObject* hidden = game.CreateGameObject("hidden level");
  // Created before the others, so a lookup that ignored visibility would return this one instead
  // of null or first.
  hidden->AddComponent<TypeParam>();
  hidden->SetActive(false);
  EXPECT_EQ(Singleton::FindAndKeep<TypeParam>(game), nullptr) << "a hidden instance is not the instance";
  auto* first = game.CreateGameObject("first")->template AddComponent<TypeParam>();
  auto* second = game.CreateGameObject("second")->template AddComponent<TypeParam>();
  EXPECT_EQ(Singleton::FindAndKeep<TypeParam>(game), first);
  first->GetGameObject()->SetActive(false);
  EXPECT_EQ(Singleton::FindAndKeep<TypeParam>(game), first) << "kept while it exists, shown or not";
  // The two lookups differ here: the kept one still returns the hidden first, while the fresh
  // search passes over it to second.
  EXPECT_EQ(Singleton::SearchEvery<TypeParam>(game), second) << "searched every time: only the shown one";
  game.DestroyImmediate(first->GetGameObject());
  EXPECT_EQ(Singleton::FindAndKeep<TypeParam>(game), second) << "found again once gone";
  // Disabling the component alone is enough to hide it from a search, even though its object stays
  // active.
  second->SetEnabled(false);
  EXPECT_EQ(Singleton::SearchEvery<TypeParam>(game), nullptr);
}

// ---- the current game ----

TEST(CurrentGameTest, NoGameIsAClearErrorNotACrash) {
  // A new thread starts without a current game, whatever other tests have left on the main thread.
  // Joining at once keeps the checks inside this test.
  std::thread([] {
    EXPECT_EQ(Game::TryCurrent(), nullptr);
    try {
      Game::Current();
      // Reached only if Current() returns instead of throwing, which would otherwise pass
      // unnoticed.
      ADD_FAILURE() << "expected an error";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find("no game"), std::string::npos) << e.what();
    }
    { Game passing{GameOptions{.consoleLog = false}}; }
    EXPECT_EQ(Game::TryCurrent(), nullptr) << "a destroyed game is not left current";
    EXPECT_THROW(Game::Current(), std::logic_error);
  }).join();
}

// Records which game is current while its object is destroyed.
class TeardownWitness : public Component {
  BH_COMPONENT(TeardownWitness, Component)
 public:
  // Points to a variable outside the game, because the witness itself is gone once teardown ends.
  // It must be set before the game is destroyed, as OnDestroy writes through it without a check.
  Game** seen = nullptr;
  void OnDestroy() override { *seen = Game::TryCurrent(); }
};

TEST(CurrentGameTest, DestroyingAGameGivesTheThreadBackTheGameBeforeIt) {
  std::thread([] {
    auto first = std::make_unique<Game>(GameOptions{.consoleLog = false});
    auto second = std::make_unique<Game>(GameOptions{.consoleLog = false});
    EXPECT_EQ(&Game::Current(), second.get()) << "the newest game is current";
    Game* seenAtTeardown = nullptr;
    first->CreateGameObject("witness")->AddComponent<TeardownWitness>()->seen = &seenAtTeardown;
    second->MakeCurrent();
    // Saved because first.get() is null after the reset. It is only compared afterwards, not
    // dereferenced.
    const Game* firstAddress = first.get();
    first.reset();  // destroyed while another game is current
    EXPECT_EQ(seenAtTeardown, firstAddress) << "its own objects are torn down with it current";
    EXPECT_EQ(&Game::Current(), second.get()) << "the other game stays current";

    auto third = std::make_unique<Game>(GameOptions{.consoleLog = false});
    // Third was made while second was current, so destroying third later must not bring back a
    // pointer to the dead second; the final check expects null.
    second.reset();  // the game made current before the third one goes first
    EXPECT_EQ(&Game::Current(), third.get());
    third.reset();
    EXPECT_EQ(Game::TryCurrent(), nullptr) << "no dangling game once all are gone";
  }).join();
}

TEST(CurrentGameTest, GamesOnTwoThreadsKeepTheirOwnCurrentGame) {
  // Each thread writes only its own index and the main thread reads after both joins, so no lock
  // is needed.
  Game* seen[2] = {};
  Game* made[2] = {};
  auto run = [&](int i) {
    Game game{GameOptions{.consoleLog = false}};
    made[i] = &game;
    for (int f = 0; f < 20; ++f) {
      game.Frame();
      // Returning early leaves seen[i] null, which fails the comparison at the end. Repeating over
      // 20 frames gives the two threads a chance to overlap.
      if (&Game::Current() != &game) return;
    }
    seen[i] = &Game::Current();
  };
  std::thread a(run, 0), b(run, 1);
  a.join();
  b.join();
  // Both games are destroyed by now, so the addresses are only compared.
  EXPECT_EQ(seen[0], made[0]);
  EXPECT_EQ(seen[1], made[1]);
}

}  // namespace
}  // namespace bh::test
