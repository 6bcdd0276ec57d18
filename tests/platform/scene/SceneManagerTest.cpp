/*
 * Drives the scene manager through a real game and checks what loading, unloading, activating and
 * refusing scenes do to objects, services and listeners. The fixture registers three scenes with
 * build indices 0 to 2 and one reached by name, and their builders attach recorders that write
 * lifecycle hooks into a shared journal. A valid load request waits until a frame ends or
 * ProcessPending is called, so tests make the request, step the game and then read the journal.
 * Warnings and errors from the game's log gather in a vector, which tests clear just before the
 * step they check.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/scene/SceneManager.h"
#include "support/Recorder.h"

namespace bh::test {
namespace {

/// Counts the frame hooks it gets, to show a service added during a load joins the frame.
class CountingSystem final : public GameSystem {
 public:
  int beginFrames = 0;
  int endFrames = 0;
  void BeginFrame() override { ++beginFrames; }
  void EndFrame() override { ++endFrames; }
  // Lower orders run earlier, so this system's turn in a frame comes before that of DrawingSystem
  // at 2000.
  int Order() const override { return -50; }
};

/// Draws after the scene manager's end-of-frame loads, as a renderer does.
class DrawingSystem final : public GameSystem {
 public:
  int frames = 0;
  void EndFrame() override { ++frames; }
  int Order() const override { return 2000; }
};

/// Adds a service and makes an object from its Awake, as managers of a freshly loaded scene do.
class ServiceStarter : public Component {
  BH_COMPONENT(ServiceStarter, Component)

 public:
  void Awake() override {
    // The check keeps one counting system per game, however many starters wake.
    if (!GetGame().FindSystem<CountingSystem>()) GetGame().AddSystem(std::make_unique<CountingSystem>());
    // No scene is named here, so the object shows which scene counts as the current one while a
    // load is waking its objects.
    GetGame().CreateGameObject("SpawnedInAwake");
  }
};

class SceneManagerTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the game, whose teardown still records
  Game game{GameOptions{.consoleLog = false}};
  // A reference into the game, so it has to be declared after it: members are initialised in the
  // order of declaration.
  SceneManager& scenes = Scenes(game);
  std::vector<LogEntry> warnings;

  void SetUp() override {
    // Subscribed before the scenes are registered, so a refused registration is recorded as well.
    game.GetLog().Subscribe([this](const LogEntry& e) {
      if (e.type == LogType::Warning || e.type == LogType::Error) warnings.push_back(e);
    });
    ASSERT_TRUE(scenes.RegisterScene("Splash", 0, Builder("Splash")));
    ASSERT_TRUE(scenes.RegisterScene("Menu", 1, Builder("Menu")));
    ASSERT_TRUE(scenes.RegisterScene("Gameplay", 2, Builder("Gameplay")));
    // An index of -1 keeps the scene out of the build list, and it can be loaded by name only.
    ASSERT_TRUE(scenes.RegisterScene("Desert", -1, Builder("Desert")));
  }

  /// A scene of a root with one child, each recording its lifecycle as "<label>.<hook>" and
  /// "<label>Child.<hook>".
  SceneBuilder Builder(std::string label) {
    // The label is captured by value because the builder runs long after Builder has returned. It
    // also keeps the fixture's address, to reach the journal.
    return [this, label](Game& g, Scene& s, std::string*) {
      GameObject* root = g.CreateGameObjectForBuild(label, nullptr, &s);
      GameObject* child = g.CreateGameObjectForBuild(label + "Child", root->GetTransform(), &s);
      for (GameObject* go : {root, child}) {
        auto* r = go->AddComponent<Recorder>();
        // Journal and label are set after AddComponent, which works because objects made for a
        // build do not wake until the builder has returned. An Awake inside AddComponent would
        // find neither.
        r->journal = &journal;
        r->label = go->GetName();
      }
      return true;
    };
  }

  // A missing line gives the journal's length, which is greater than any real position. An
  // expectation that a missing line comes before a recorded one therefore fails.
  size_t IndexOf(const std::string& line) const {
    auto it = std::find(journal.lines.begin(), journal.lines.end(), line);
    return static_cast<size_t>(it - journal.lines.begin());
  }

  // Loading happens at the end of this one frame, so on return the new objects are awake but have
  // not had Start; that comes in the next frame.
  void LoadNow(int buildIndex) {
    scenes.LoadScene(buildIndex);
    game.Frame();
  }
};

TEST_F(SceneManagerTest, LoadSceneByIndexReplacesTheLoadedScenesAtTheEndOfTheFrame) {
  LoadNow(1);
  ASSERT_TRUE(scenes.GetSceneByName("Menu").IsValid());
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Menu");
  EXPECT_EQ(scenes.GetSceneByBuildIndex(1), scenes.GetSceneByName("Menu"));

  GameObject* services = game.CreateGameObject("Services");
  // The label keeps its default, and this object's lines are looked up under "r" further down.
  services->AddComponent<Recorder>()->journal = &journal;
  game.DontDestroyOnLoad(*services);
  // A handle turns false once its object is destroyed, so it can be tested after the load, when a
  // plain pointer might dangle.
  Handle<GameObject> kept(services);
  Handle<GameObject> menuRoot(game.Find("Menu"));
  // Runs the first full frame of the menu and then empties the journal, so the counts below cover
  // only the frame that replaces the scene.
  game.Frame();
  journal.Clear();

  scenes.LoadScene(2);
  EXPECT_TRUE(menuRoot) << "nothing changes before the end of the frame";
  // One frame holds the whole change: Menu updates a last time, its objects are destroyed, and
  // only then do the Gameplay objects wake.
  game.Frame();
  EXPECT_EQ(journal.Count("Menu.Update"), 1) << "the old scene still ran its last frame";
  EXPECT_FALSE(menuRoot);
  EXPECT_EQ(journal.Count("Menu.OnDestroy"), 1);
  EXPECT_EQ(journal.Count("MenuChild.OnDestroy"), 1);
  EXPECT_LT(IndexOf("Menu.OnDestroy"), IndexOf("Gameplay.Awake")) << "old objects go before the new ones wake";
  EXPECT_FALSE(scenes.GetSceneByName("Menu").IsValid());
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay");
  // The scene for kept objects is not part of the count, although it holds the services object.
  EXPECT_EQ(scenes.SceneCount(), 1);
  ASSERT_TRUE(kept) << "objects kept across loads survive";
  EXPECT_EQ(kept->GetScene(), &game.PersistentScene());
  EXPECT_EQ(journal.Count("r.OnDestroy"), 0);

  game.Frame();
  EXPECT_EQ(journal.Count("Gameplay.Start"), 1);
}

TEST_F(SceneManagerTest, ReloadingTheActiveSceneBuildsAFreshCopy) {
  LoadNow(2);
  Handle<GameObject> first(game.Find("Gameplay"));
  LoadNow(2);
  // Old and new root share a name, so finding one proves little by itself. The dead handle and the
  // counts of two wakes to one destroy show that it is a new copy.
  ASSERT_NE(game.Find("Gameplay"), nullptr);
  EXPECT_FALSE(first);
  EXPECT_EQ(journal.Count("Gameplay.Awake"), 2);
  EXPECT_EQ(journal.Count("Gameplay.OnDestroy"), 1);
  EXPECT_EQ(scenes.SceneCount(), 1);
}

TEST_F(SceneManagerTest, AnAdditiveAsyncLoadKeepsTheGameplaySceneAndCompletesAfterAFrame) {
  LoadNow(2);
  std::shared_ptr<AsyncOperation> op = scenes.LoadSceneAsync("Desert", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  EXPECT_FALSE(op->IsDone());
  EXPECT_FLOAT_EQ(op->Progress(), 0.0f);
  EXPECT_FALSE(scenes.GetSceneByName("Desert").IsValid());
  bool completed = false;
  // The callback stores what IsDone says at that moment, so the test also proves that the
  // operation is already marked done when listeners are told.
  op->OnCompleted([&](AsyncOperation& o) { completed = o.IsDone(); });

  game.Frame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(completed);
  EXPECT_FALSE(op->Failed());
  EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
  EXPECT_EQ(op->GetScene().GetName(), "Desert");
  EXPECT_EQ(scenes.SceneCount(), 2);
  EXPECT_TRUE(scenes.GetSceneByName("Gameplay").IsValid());
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay") << "an additive load leaves the active scene";
  // New objects go to the active scene, which is still Gameplay although Desert has just been
  // loaded.
  EXPECT_EQ(game.CreateGameObject("bullet")->GetScene()->GetName(), "Gameplay");

  ASSERT_TRUE(scenes.SetActiveScene(scenes.GetSceneByName("Desert")));
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Desert");
  EXPECT_EQ(game.CreateGameObject("crate")->GetScene()->GetName(), "Desert") << "new objects go to the active scene";
  EXPECT_EQ(scenes.GetSceneByName("Desert").GetBuildIndex(), -1);
}

TEST_F(SceneManagerTest, ALoadWaitingForActivationHoldsAtNinetyPercentAndHoldsTheQueueBehindIt) {
  LoadNow(2);
  auto op = scenes.LoadSceneAsync("Desert", LoadSceneMode::Additive);
  // Has to be cleared before a frame runs, since the load would otherwise complete at the end of
  // the first one.
  op->allowSceneActivation = false;
  auto behind = scenes.LoadSceneAsync(1);
  game.Step(3);
  EXPECT_FALSE(op->IsDone());
  // Three frames have passed and the progress is still 0.9, so the load waits for the flag and not
  // for time.
  EXPECT_FLOAT_EQ(op->Progress(), 0.9f);
  EXPECT_FALSE(behind->IsDone());
  EXPECT_FALSE(scenes.GetSceneByName("Desert").IsValid());
  EXPECT_EQ(scenes.PendingCount(), 2);

  op->allowSceneActivation = true;
  // One frame finishes both, in the order of the requests: Desert joins Gameplay, then the load of
  // Menu replaces both, which leaves one scene.
  game.Frame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(behind->IsDone());
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Menu") << "the single load that waited behind came last";
  EXPECT_EQ(scenes.SceneCount(), 1);
}

TEST_F(SceneManagerTest, UnknownNamesAndIndicesAreReportedAndLoadNothing) {
  LoadNow(2);
  struct Unknown {
    const char* what;
    std::function<std::shared_ptr<AsyncOperation>()> load;
  };
  // Index 7 was never registered, and -1 is shared by the scenes reached by name, so it cannot
  // pick one. Names must match in case too.
  const std::vector<Unknown> unknown = {
      {"name", [&] { return scenes.LoadSceneAsync("Jungle", LoadSceneMode::Additive); }},
      {"index", [&] { return scenes.LoadSceneAsync(7); }},
      {"by-name scene's index", [&] { return scenes.LoadSceneAsync(-1); }},
      {"name differing in case", [&] { return scenes.LoadSceneAsync("desert", LoadSceneMode::Additive); }}};
  int loads = 0;
  scenes.SubscribeSceneLoaded([&](SceneRef, LoadSceneMode) { ++loads; });
  for (const Unknown& u : unknown) {
    warnings.clear();
    // A refused request still returns an operation, already done and failed before any frame runs,
    // so callers need no null check.
    std::shared_ptr<AsyncOperation> op = u.load();
    ASSERT_NE(op, nullptr) << u.what;
    EXPECT_TRUE(op->IsDone()) << u.what;
    EXPECT_TRUE(op->Failed()) << u.what;
    EXPECT_EQ(warnings.size(), 1u) << u.what;
    // The frame shows that nothing was queued in spite of the refusal.
    game.Frame();
    EXPECT_EQ(scenes.SceneCount(), 1) << u.what;
    EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay") << u.what;
  }
  EXPECT_EQ(loads, 0);
  EXPECT_NE(game.Find("Gameplay"), nullptr) << "the current scene is untouched";
}

TEST_F(SceneManagerTest, SceneLoadedFiresOncePerLoadAfterAwakeAndBeforeStart) {
  scenes.SubscribeSceneLoaded([&](SceneRef s, LoadSceneMode mode) {
    journal.Add("loaded " + s.GetName() + (mode == LoadSceneMode::Single ? " single" : " additive"));
  });
  // The word "valid" is added only if the reference still works during the callback. Finding the
  // exact line "unloaded Menu" below therefore proves that it was already invalid.
  scenes.SubscribeSceneUnloaded(
      [&](SceneRef s) { journal.Add("unloaded " + s.GetName() + (s.IsValid() ? " valid" : "")); });
  LoadNow(1);
  game.Frame();
  EXPECT_EQ(journal.Count("loaded Menu single"), 1);
  // Together with the next check this fixes the order: the child's OnEnable, then the loaded
  // event, then the root's Start.
  EXPECT_LT(IndexOf("MenuChild.OnEnable"), IndexOf("loaded Menu single"));
  EXPECT_LT(IndexOf("loaded Menu single"), IndexOf("Menu.Start"));

  LoadNow(2);
  scenes.LoadSceneAsync("Desert", LoadSceneMode::Additive);
  // Runs more frames than the load needs, so an event fired again in a later frame would raise the
  // counts above 1.
  game.Step(3);
  EXPECT_EQ(journal.Count("unloaded Menu"), 1) << "reported once, already invalid";
  EXPECT_EQ(journal.Count("loaded Gameplay single"), 1);
  EXPECT_EQ(journal.Count("loaded Desert additive"), 1);
}

TEST_F(SceneManagerTest, ListenersCanLeaveAndOwnedListenersLeaveWithTheirOwner) {
  int plain = 0, owned = 0;
  GameObject* owner = game.CreateGameObject("listener");
  // Without this the first single load would destroy the owner, and its listener could leave too
  // early.
  game.DontDestroyOnLoad(*owner);
  auto id = scenes.SubscribeSceneLoaded([&](SceneRef, LoadSceneMode) { ++plain; });
  scenes.SubscribeSceneLoaded([&](SceneRef, LoadSceneMode) { ++owned; }, owner);
  LoadNow(1);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(owned, 1);
  scenes.Unsubscribe(id);
  // The owned listener is never unsubscribed by hand; destroying its owner must be enough before
  // the next load.
  game.Destroy(owner);
  LoadNow(2);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(owned, 1);
}

TEST_F(SceneManagerTest, SetActiveSceneRefusesScenesThatAreNotLoaded) {
  LoadNow(1);
  // This reference is held on purpose across the load that removes its scene.
  SceneRef menu = scenes.GetSceneByName("Menu");
  LoadNow(2);
  EXPECT_FALSE(menu.IsValid());
  EXPECT_EQ(menu.GetName(), "Menu") << "an unloaded scene keeps its name";
  EXPECT_EQ(menu.GetBuildIndex(), 1);
  EXPECT_TRUE(menu.GetRootGameObjects().empty());
  warnings.clear();
  EXPECT_FALSE(scenes.SetActiveScene(menu));
  // A default-made reference is refused in the same way as a stale one, each with one warning,
  // which gives the 2 below.
  EXPECT_FALSE(scenes.SetActiveScene(SceneRef{}));
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay");
  EXPECT_FALSE(scenes.GetSceneByName("Nowhere").IsValid());
  // Splash is registered with index 0 but was never loaded, so the lookup covers loaded scenes and
  // not the build list.
  EXPECT_FALSE(scenes.GetSceneByBuildIndex(0).IsValid());
}

TEST_F(SceneManagerTest, AFailingBuilderLoadsNothingAndSaysWhy) {
  ASSERT_TRUE(scenes.RegisterScene("Broken", -1, [&](Game& g, Scene& s, std::string* error) {
    // One object is made before the failure, so that the manager has something half built to
    // remove.
    g.CreateGameObjectForBuild("Half", nullptr, &s)->AddComponent<Recorder>()->journal = &journal;
    *error = "objects[1].components[0]: unknown component 'Gnu'";
    return false;
  }));
  int unloads = 0;
  scenes.SubscribeSceneUnloaded([&](SceneRef) { ++unloads; });
  LoadNow(2);
  warnings.clear();
  auto op = scenes.LoadSceneAsync("Broken", LoadSceneMode::Additive);
  // The name is registered, so the request is accepted and fails only here, when the builder runs.
  game.Frame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_TRUE(op->Failed());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].type, LogType::Error);
  // The text that the builder put into its error string must reach the log, or nobody could tell
  // what was wrong with the scene.
  EXPECT_NE(warnings[0].message.find("unknown component 'Gnu'"), std::string::npos);
  EXPECT_FALSE(scenes.GetSceneByName("Broken").IsValid());
  EXPECT_EQ(game.Find("Half"), nullptr);
  EXPECT_EQ(journal.Count("r.Awake"), 0) << "nothing of a failed scene wakes";
  EXPECT_EQ(unloads, 0) << "a scene that never loaded is not reported unloaded";
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay");
}

TEST_F(SceneManagerTest, UnloadingAnAdditiveSceneDestroysItsObjectsButTheLastSceneStays) {
  LoadNow(2);
  scenes.LoadSceneAsync("Desert", LoadSceneMode::Additive);
  game.Frame();
  // Makes the scene about to go the active one, so the unload also has to choose a new active
  // scene.
  scenes.SetActiveScene(scenes.GetSceneByName("Desert"));
  auto op = scenes.UnloadSceneAsync("Desert");
  EXPECT_FALSE(op->IsDone());
  game.Frame();
  EXPECT_TRUE(op->IsDone());
  EXPECT_FALSE(op->Failed());
  EXPECT_EQ(journal.Count("DesertChild.OnDestroy"), 1);
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Gameplay") << "the active scene passes to one still loaded";

  auto last = scenes.UnloadSceneAsync("Gameplay");
  game.Frame();
  // The only scene left cannot be unloaded, since a game without a loaded scene would have no
  // active one.
  EXPECT_TRUE(last->Failed());
  EXPECT_TRUE(scenes.GetSceneByName("Gameplay").IsValid());
  // No frame is needed here: asking for a scene that is not loaded fails at once.
  EXPECT_TRUE(scenes.UnloadSceneAsync("Desert")->Failed()) << "not loaded any more";
}

TEST_F(SceneManagerTest, ObjectsAndServicesMadeWhileASceneLoadsBelongToIt) {
  ASSERT_TRUE(scenes.RegisterScene("Services", -1, [](Game& g, Scene& s, std::string*) {
    g.CreateGameObjectForBuild("Starter", nullptr, &s)->AddComponent<ServiceStarter>();
    return true;
  }));
  auto* drawing = game.AddSystem(std::make_unique<DrawingSystem>());
  LoadNow(2);
  scenes.LoadSceneAsync("Services", LoadSceneMode::Additive);
  game.Frame();  // the service is added inside the end-of-frame hooks, before drawing
  // Two frames have run, one for Gameplay and one for Services. Adding a system while the hooks
  // are being called must neither skip this one nor call it twice.
  EXPECT_EQ(drawing->frames, 2) << "the systems after the loader still get the frame";
  auto* counting = game.FindSystem<CountingSystem>();
  ASSERT_NE(counting, nullptr);
  EXPECT_EQ(game.Find("SpawnedInAwake")->GetScene()->GetName(), "Services");
  game.Step(2);
  // The service arrived during the end-of-frame hooks of the earlier frame and got neither hook
  // from it. The two full frames since then give exactly 2 of each.
  EXPECT_EQ(counting->beginFrames, 2);
  EXPECT_EQ(counting->endFrames, 2);
}

TEST_F(SceneManagerTest, RegisterSceneRefusesBadEntries) {
  struct Bad {
    const char* what;
    std::string name;
    int buildIndex;
  };
  // Each entry breaks one rule and keeps to the others, so a refusal can have only one cause. The
  // lowest index allowed is -1.
  const std::vector<Bad> bad = {
      {"no name", "", 5}, {"name taken", "Menu", 5}, {"index taken", "Menu2", 1}, {"index below -1", "Odd", -2}};
  for (const Bad& b : bad) {
    warnings.clear();
    EXPECT_FALSE(scenes.RegisterScene(b.name, b.buildIndex, {})) << b.what;
    EXPECT_EQ(warnings.size(), 1u) << b.what;
  }
  // Only indices 0 to 2 count. Desert is registered but not in the list, and the refused entries
  // left nothing behind.
  EXPECT_EQ(scenes.SceneCountInBuildList(), 3);
  EXPECT_EQ(scenes.NameOfBuildIndex(1), "Menu");
  EXPECT_EQ(scenes.BuildIndexOf("Desert"), -1);
  EXPECT_TRUE(scenes.RegisterScene("Jungle", -1, {})) << "many scenes may be reached by name only";
  // Loads a base scene first, so the empty scene is added beside it.
  LoadNow(0);
  scenes.LoadScene("Jungle", LoadSceneMode::Additive);
  game.Frame();
  EXPECT_TRUE(scenes.GetSceneByName("Jungle").IsValid()) << "a scene without a builder loads empty";
  EXPECT_EQ(scenes.GetSceneByName("Jungle").RootCount(), 0);
}

TEST_F(SceneManagerTest, ProcessPendingLoadsTheFirstSceneBeforeTheFirstFrame) {
  scenes.LoadScene(0);
  // Carries out the waiting load without a frame: the objects wake now, while Start waits for the
  // first frame.
  scenes.ProcessPending();
  EXPECT_EQ(scenes.GetActiveScene().GetName(), "Splash");
  EXPECT_EQ(journal.Count("Splash.Awake"), 1);
  EXPECT_EQ(journal.Count("Splash.Start"), 0);
  game.Frame();
  EXPECT_EQ(journal.Count("Splash.Start"), 1);
}

// Both games live in one process, so a registry shared between them would show Menu in the second.
TEST(SceneManagerGamesTest, EachGameHasItsOwnScenes) {
  Game a{GameOptions{.consoleLog = false}};
  Game b{GameOptions{.consoleLog = false}};
  Scenes(a).RegisterScene("Menu", 1, {});
  EXPECT_TRUE(Scenes(a).IsRegistered("Menu"));
  EXPECT_FALSE(Scenes(b).IsRegistered("Menu"));
}

}  // namespace
}  // namespace bh::test
