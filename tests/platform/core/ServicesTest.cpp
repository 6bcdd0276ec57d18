/*
 * Checks what a Game keeps for its whole run: single-instance lookups, typed state, and the log;
 * the seeded random generator is checked beside them. The three small components stand for three
 * ways to have one instance: found by search, first one kept, last one registered. Each test
 * builds its own Game, because these instances and states belong to a game and not to the process.
 * Destroyed objects are checked after a Frame, when their removal has taken effect.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/random/Random.h"

namespace bh::test {
namespace {

// Registers nothing itself, so it can be found only by searching the game.
class Manager : public Component {
  BH_COMPONENT(Manager, Component)
};

class Service : public Component {
  BH_COMPONENT(Service, Component)
 public:
  // What KeepFirst answered in Awake: true for the first instance, false for a duplicate that is
  // about to be destroyed.
  bool kept = false;
  // The kept object is later expected in the persistent scene.
  void Awake() override { kept = Singleton::KeepFirst(*this, true); }
};

class SceneManagerLike : public Component {
  BH_COMPONENT(SceneManagerLike, Component)
 public:
  // Overwrites any earlier registration, and the earlier object lives on.
  void Awake() override { Singleton::RegisterLast(*this); }
};

TEST(SingletonTest, FindAndKeepFindsOnceAndAgainAfterDestruction) {
  Game game{GameOptions{.consoleLog = false}};
  // A miss is not remembered: the same call succeeds once an instance exists.
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), nullptr);
  auto* first = game.CreateGameObject("m1")->AddComponent<Manager>();
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), first);
  auto* second = game.CreateGameObject("m2")->AddComponent<Manager>();
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), first) << "kept, not searched again";
  game.Destroy(first->GetGameObject());
  game.Frame();
  // The kept entry must notice that its object is gone and search again, rather than return a
  // stale pointer.
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), second);
}

TEST(SingletonTest, FindAndKeepPassesOverHiddenObjects) {
  // Every level of an environment carries its level flow; only the one shown is the instance.
  Game game{GameOptions{.consoleLog = false}};
  GameObject* hidden = game.CreateGameObject("Tutorial Level");
  hidden->AddComponent<Manager>();
  hidden->SetActive(false);
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), nullptr) << "nothing is kept while none is shown";
  auto* shown = game.CreateGameObject("Level 1")->AddComponent<Manager>();
  EXPECT_EQ(Singleton::FindAndKeep<Manager>(game), shown);
}

TEST(SingletonTest, SearchEveryAccessSeesOnlyActiveInstances) {
  Game game{GameOptions{.consoleLog = false}};
  auto* m = game.CreateGameObject("m")->AddComponent<Manager>();
  EXPECT_EQ(Singleton::SearchEvery<Manager>(game), m);
  m->GetGameObject()->SetActive(false);
  // No frame is needed: each access searches afresh, so hiding the object shows at once.
  EXPECT_EQ(Singleton::SearchEvery<Manager>(game), nullptr);
}

TEST(SingletonTest, KeepFirstDestroysLaterDuplicatesAndLastCreatedWins) {
  Game game{GameOptions{.consoleLog = false}};
  auto* a = game.CreateGameObject("a")->AddComponent<Service>();
  auto* b = game.CreateGameObject("b")->AddComponent<Service>();
  // Taken while b is alive. After the frame b itself must not be used, but the handle can still be
  // asked and turns false.
  Handle<GameObject> bObject(b->GetGameObject());
  EXPECT_TRUE(a->kept);
  EXPECT_FALSE(b->kept);
  game.Frame();
  EXPECT_FALSE(bObject);
  EXPECT_EQ(Singleton::Registered<Service>(game), a);
  EXPECT_EQ(a->GetGameObject()->GetScene(), &game.PersistentScene());

  auto* s1 = game.CreateGameObject("s1")->AddComponent<SceneManagerLike>();
  EXPECT_EQ(Singleton::Registered<SceneManagerLike>(game), s1);
  auto* s2 = game.CreateGameObject("s2")->AddComponent<SceneManagerLike>();
  // s1 still exists here; being created later is enough to win.
  EXPECT_EQ(Singleton::Registered<SceneManagerLike>(game), s2);
}

TEST(GameStateTest, IndependentGamesOnThreadsShareNothing) {
  struct Counter {
    int value = 0;
  };
  // Runs on two threads at once, each with its own Game.
  auto run = [](int n, int* out) {
    Game game{GameOptions{.consoleLog = false}};
    // Goes through Game::Current() while the result is read from game itself, so both must name
    // this thread's game. A current game shared by the threads would mix the two counts.
    for (int i = 0; i < n; ++i) ++Game::Current().State<Counter>().value;
    game.Step(10);
    *out = game.State<Counter>().value;
  };
  int a = 0, b = 0;
  std::thread t1(run, 100, &a), t2(run, 7, &b);
  // Both joins must come before a and b are read, as the threads write them.
  t1.join();
  t2.join();
  EXPECT_EQ(a, 100);
  EXPECT_EQ(b, 7);
}

TEST(RandomTest, SameSeedSameSequenceAndRangesHold) {
  Random r1(42), r2(42), r3(43);
  std::vector<int> s1, s2, s3;
  for (int i = 0; i < 20; ++i) {
    s1.push_back(r1.Range(0, 1000));
    s2.push_back(r2.Range(0, 1000));
    s3.push_back(r3.Range(0, 1000));
  }
  EXPECT_EQ(s1, s2);
  EXPECT_NE(s1, s3);

  Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    // Can give -2, -1, 0, 1 and 2, the five values counted after the loop. With 2000 draws,
    // missing one of them is practically impossible.
    int v = r.Range(-2, 3);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 3) << "the upper bound is excluded";
    seen.insert(v);
    float f = r.Range(1.5f, 2.5f);
    ASSERT_GE(f, 1.5f);
    // Unlike the integer range, the float range may return its upper bound.
    ASSERT_LE(f, 2.5f);
    ASSERT_LE(r.InsideUnitCircle().Magnitude(), 1.0f + 1e-5f);
    ASSERT_LE(r.InsideUnitSphere().Magnitude(), 1.0f + 1e-5f);
    // Points on the surface are checked from both sides, while those inside need only an upper
    // limit.
    ASSERT_NEAR(r.OnUnitSphere().Magnitude(), 1.0f, 1e-4f);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(r.Range(5, 5), 5) << "an empty range gives its minimum";
}

TEST(LogTest, SubscribersGetTypedEntriesWithMarkupKept) {
  Game game{GameOptions{.consoleLog = false}};
  std::vector<LogEntry> got;
  auto id = game.GetLog().Subscribe([&](const LogEntry& e) { got.push_back(e); });
  // The free function names no game; its entry has to reach the log of the game made above.
  LogWarning("Agent NULL hai!");
  // The first argument switches the entry on or off, so this one must not reach the subscriber.
  game.GetLog().Debug(false, "hidden");
  game.GetLog().Debug(true, "<color=green>shown</color>", "AdsManager");
  game.GetLog().Unsubscribe(id);
  LogError("after");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, LogType::Warning);
  EXPECT_EQ(got[0].message, "Agent NULL hai!");
  EXPECT_EQ(got[1].message, "<color=green>shown</color>");
  EXPECT_EQ(got[1].context, "AdsManager");
  // The log counts errors itself, so "after" is counted although nobody was subscribed any more.
  EXPECT_EQ(game.GetLog().ErrorCount(), 1);
}

}  // namespace
}  // namespace bh::test
