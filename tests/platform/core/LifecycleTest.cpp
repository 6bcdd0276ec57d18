/*
 * Pins down when component hooks run and when objects die, by having Recorder components write
 * lines such as "a.Awake" into a shared journal. Tests build objects, change their active or
 * enabled state, step frames and then compare the journal or its counts. Activation hooks are
 * written during the call that causes them, whereas Start, the updates and ordinary destruction
 * need a frame. Tests therefore clear the journal between phases to look at one phase alone.
 */
#include <gtest/gtest.h>

#include "support/Recorder.h"

namespace bh::test {
namespace {

// Each test gets a new journal and game. Members are destroyed in reverse order of declaration, so
// swapping these two would leave recorders writing to a dead journal during teardown.
class LifecycleTest : public ::testing::Test {
 protected:
  Journal journal;  // outlives the game, whose teardown still records OnDisable/OnDestroy
  Game game{GameOptions{.consoleLog = false}};

  // The journal is set before the component is added, so Awake is recorded too.
  Recorder* AddRecorder(GameObject* go, std::string label) {
    auto r = std::make_unique<Recorder>();
    r->journal = &journal;
    r->label = std::move(label);
    // The game object takes ownership, so the returned pointer is only borrowed. The hook mask is
    // passed by hand because this call receives a ready-made instance; the cast is valid because
    // that instance was made as a Recorder just above.
    return static_cast<Recorder*>(go->AddComponentInstance(std::move(r), HookMaskOf<Recorder>()));
  }
};

TEST_F(LifecycleTest, HooksRunInTheDocumentedOrder) {
  // An object created for build holds back its hooks until ActivateBuilt, so both recorders are in
  // place before the first Awake. The hooks then go component by component: a is awake and enabled
  // before b wakes.
  GameObject* root = game.CreateGameObjectForBuild("root");
  AddRecorder(root, "a");
  AddRecorder(root, "b");
  game.ActivateBuilt(*root);
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
  journal.Clear();

  game.Frame();  // 1/60 s: no fixed step yet (0.02 s), Start before the first Update
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  journal.Clear();

  // The elapsed time is now about 0.033 s, enough for one step of 0.02 s but not two, so
  // FixedUpdate appears once per recorder and ahead of Update.
  game.Frame();  // 2/60 s crosses the first fixed step
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                                     "a.LateUpdate", "b.LateUpdate"}));
  journal.Clear();

  game.Destroy(root);
  EXPECT_TRUE(journal.lines.empty()) << "Destroy waits for the end of the frame";
  game.Frame();
  // Only the last line and two counts are checked, since the frame that carries out the
  // destruction may record other hooks first.
  EXPECT_EQ(journal.lines.back(), "b.OnDestroy");
  EXPECT_EQ(journal.Count("a.OnDisable"), 1);
  EXPECT_EQ(journal.Count("a.OnDestroy"), 1);
}

TEST_F(LifecycleTest, StartRunsOnceAndOnlyWhenEnabled) {
  GameObject* go = game.CreateGameObjectForBuild("go");
  Recorder* r = AddRecorder(go, "r");
  // Disabled before activation, so the component wakes without OnEnable, and this call adds no
  // OnDisable to the counts below.
  r->SetEnabled(false);
  game.ActivateBuilt(*go);
  game.Step(3);
  EXPECT_EQ(journal.Count("r.Awake"), 1) << "Awake runs for a disabled component of an active object";
  EXPECT_EQ(journal.Count("r.Start"), 0);
  EXPECT_EQ(r->updates, 0);

  r->SetEnabled(true);
  game.Step(2);
  // Switching off and on between frames adds one OnDisable and one OnEnable, but must not bring
  // Start back. The updates are 2 before the switch and 2 after it, 4 in all.
  r->SetEnabled(false);
  r->SetEnabled(true);
  game.Step(2);
  EXPECT_EQ(journal.Count("r.Start"), 1);
  EXPECT_EQ(journal.Count("r.OnEnable"), 2);
  EXPECT_EQ(journal.Count("r.OnDisable"), 1);
  EXPECT_EQ(r->updates, 4);
}

TEST_F(LifecycleTest, HiddenParentHidesItsSubtree) {
  GameObject* parent = game.CreateGameObject("parent");
  GameObject* child = game.CreateGameObject("child", parent->GetTransform());
  GameObject* grandchild = game.CreateGameObject("grandchild", child->GetTransform());
  Recorder* r = AddRecorder(grandchild, "g");
  game.Frame();
  // Drops Awake, the first OnEnable and Start, so the counts below cover only the hiding and
  // showing.
  journal.Clear();

  parent->SetActive(false);
  EXPECT_FALSE(grandchild->ActiveInHierarchy());
  EXPECT_TRUE(grandchild->ActiveSelf());
  // No frame has run since SetActive, so the disabling reached the grandchild within the call
  // itself.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"g.OnDisable"}));
  int before = r->updates;
  game.Step(3);
  EXPECT_EQ(r->updates, before);

  // Hiding the child while its parent is already hidden changes nothing for the grandchild.
  // Showing the parent then must not enable it either, which the single OnEnable at the end
  // confirms.
  child->SetActive(false);
  parent->SetActive(true);
  EXPECT_FALSE(grandchild->ActiveInHierarchy()) << "its own parent is still hidden";
  child->SetActive(true);
  EXPECT_TRUE(grandchild->ActiveInHierarchy());
  EXPECT_EQ(journal.Count("g.OnEnable"), 1);
  EXPECT_EQ(journal.Count("g.Awake"), 0) << "Awake ran before the journal was cleared, once";
}

TEST_F(LifecycleTest, ObjectBuiltInactiveWakesWhenFirstShown) {
  GameObject* go = game.CreateGameObjectForBuild("go");
  go->SetActive(false);
  AddRecorder(go, "r");
  game.ActivateBuilt(*go);
  game.Step(2);
  EXPECT_TRUE(journal.lines.empty());
  go->SetActive(true);
  // Start needs a frame; Awake and OnEnable come from showing the object.
  game.Frame();
  EXPECT_EQ(journal.lines[0], "r.Awake");
  EXPECT_EQ(journal.lines[1], "r.OnEnable");
  EXPECT_EQ(journal.lines[2], "r.Start");
}

TEST_F(LifecycleTest, ReparentingUnderHiddenParentDisables) {
  GameObject* hidden = game.CreateGameObject("hidden");
  hidden->SetActive(false);
  GameObject* go = game.CreateGameObject("go");
  AddRecorder(go, "r");
  // Moving under a hidden parent acts like hiding the object. The first OnEnable came when the
  // recorder was added to the active object, so moving back to the root brings the count to 2.
  go->GetTransform()->SetParent(hidden->GetTransform());
  EXPECT_FALSE(go->ActiveInHierarchy());
  EXPECT_EQ(journal.Count("r.OnDisable"), 1);
  go->GetTransform()->SetParent(nullptr);
  EXPECT_TRUE(go->ActiveInHierarchy());
  EXPECT_EQ(journal.Count("r.OnEnable"), 2);
}

TEST_F(LifecycleTest, ComponentsWithoutUpdateAreNotInTheFrameLists) {
  EXPECT_EQ(HookMaskOf<Quiet>(), 0u);
  // Recorder also has Awake, Start and other hooks, but the mask carries only those that run per
  // frame or per fixed step.
  EXPECT_EQ(HookMaskOf<Recorder>(), kHookUpdate | kHookLateUpdate | kHookFixedUpdate);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
  struct Spawner : Component {
    BH_COMPONENT(Spawner, Component)
   public:
    Journal* journal = nullptr;
    bool done = false;
    void Update() override {
      // Without this guard a further Recorder would be added on every frame and the counts of 1
      // below would fail.
      if (done) return;
      done = true;
      auto* r = GetGameObject()->AddComponent<Recorder>();
      // Set after AddComponent, so the new recorder's Awake has already run and is not in this
      // journal. Start comes a frame later and is recorded.
      r->journal = journal;
      r->label = "late";
    }
  };
  GameObject* go = game.CreateGameObject("go");
  go->AddComponent<Spawner>()->journal = &journal;
  game.Frame();
  EXPECT_EQ(journal.Count("late.Update"), 0);
  game.Frame();
  EXPECT_EQ(journal.Count("late.Start"), 1);
  EXPECT_EQ(journal.Count("late.Update"), 1);
}

TEST_F(LifecycleTest, DestroyedObjectsHandlesReadEmpty) {
  GameObject* parent = game.CreateGameObject("parent");
  GameObject* child = game.CreateGameObject("child", parent->GetTransform());
  Recorder* r = AddRecorder(child, "r");
  Handle<GameObject> hp(parent), hc(child);
  Handle<Recorder> hr(r);
  // Destroying the parent takes the child and the child's component with it, so one call has to
  // empty all three handles.
  game.Destroy(parent);
  EXPECT_TRUE(hc) << "alive until the end of the frame";
  game.Frame();
  EXPECT_FALSE(hp);
  EXPECT_FALSE(hc);
  EXPECT_FALSE(hr);
  EXPECT_TRUE(hr.IsDestroyed());
  EXPECT_FALSE(Handle<Recorder>().IsDestroyed()) << "never set is not destroyed";

  // A new object reusing the slot is not reached through the old handle.
  GameObject* fresh = game.CreateGameObject("fresh");
  // The old handle must stay empty even if the new object sits where the destroyed one was, so a
  // handle cannot rely on the address or slot alone.
  EXPECT_FALSE(hp);
  EXPECT_EQ(Handle<GameObject>(fresh).Get(), fresh);
}

TEST_F(LifecycleTest, DelayedDestroyFollowsGameTime) {
  GameObject* go = game.CreateGameObject("go");
  Handle<GameObject> h(go);
  game.Destroy(go, 0.5f);
  game.StepSeconds(0.4);
  EXPECT_TRUE(h);
  game.Time().timeScale = 0.0f;
  game.StepSeconds(2.0);
  EXPECT_TRUE(h) << "game time is frozen";
  game.Time().timeScale = 1.0f;
  // Game time reaches 0.4 + 0 + 0.2 = 0.6 s, past the 0.5 s delay. The margins of 0.1 s on both
  // sides keep frame rounding from deciding the result.
  game.StepSeconds(0.2);
  EXPECT_FALSE(h);
}

TEST_F(LifecycleTest, DestroyComponentOnlyRemovesIt) {
  GameObject* go = game.CreateGameObject("go");
  Recorder* r = AddRecorder(go, "r");
  go->AddComponent<Quiet>();
  game.Frame();
  game.Destroy(r);
  // A destroyed component also waits for the end of a frame, so the lookups come after one.
  game.Frame();
  EXPECT_EQ(go->GetComponent<Recorder>(), nullptr);
  EXPECT_NE(go->GetComponent<Quiet>(), nullptr);
  EXPECT_EQ(journal.Count("r.OnDestroy"), 1);
}

}  // namespace
}  // namespace bh::test
