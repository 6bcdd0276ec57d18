/*
 * Owns a world of scenes, objects and components, advances it frame by frame, and answers lookups
 * by name or tag. A frame moves the time on and then walks per-phase lists, which enabling a
 * component fills and disabling empties by leaving holes. Changes of active state and of parent
 * end in one comparison of wanted and actual state, which wakes or puts to sleep a whole tree.
 * Building is split in two: objects are assembled silently, then activated. Destruction is split
 * as well: requests are queued until late in the frame, then the hooks run over the tree, and
 * after that the memory is freed.
 */
#include "platform/core/Game.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/save/MemoryPreferenceStore.h"
#include "platform/tween/TweenManager.h"

namespace bh {

// The games made current on one thread, least recently first, and the one that is current.
struct Game::ThreadGames {
  // Its back is the game most recently made current, apart from the restore in ~Game, and
  // LeaveThread falls back to it when the current game leaves.
  std::vector<Game*> live;
  Game* current = nullptr;
  ~ThreadGames() {
    // A game may outlive the thread it ran on. Clearing its back pointer makes a later LeaveThread
    // return early instead of touching this dead struct.
    for (Game* g : live) g->thread_ = nullptr;
  }
};

thread_local Game::ThreadGames Game::threadGames_;

Game::Game(GameOptions options)
    : clock_(options.clock ? std::move(options.clock) : std::make_unique<FixedClock>()),
      prefs_(options.prefs ? std::move(options.prefs) : std::make_unique<MemoryPreferenceStore>()),
      random_(options.seed),
      scheduler_(time_),
      routines_(time_) {
  log_.SetConsoleEnabled(options.consoleLog);
  log_.SetClock(&time_.time);
  MakeCurrent();
  AddSystem(std::make_unique<TweenManager>(*this));
}

// Teardown runs with this game current, so hooks that call Game::Current() reach the game they
// belong to even if another one was current before.
Game::~Game() {
  Game* previous = TryCurrent();
  MakeCurrent();
  // Objects go first, with their OnDisable/OnDestroy, while the services they use still exist.
  for (auto& scene : scenes_) {
    // Works on a copy, because hooks may change the root list. DestroyTree runs the hooks but
    // frees nothing; the loop below does that.
    std::vector<GameObject*> roots = scene->roots_;
    for (GameObject* r : roots) DestroyTree(*r);
  }
  // Also catches objects that hooks created during the teardown above. Freeing starts from the
  // topmost ancestor and takes its whole tree, so each pass shrinks the list.
  while (!ownedObjects_.empty()) {
    GameObject* any = ownedObjects_.back().get();
    while (any->Parent()) any = any->Parent();
    FreeObject(*any);
  }
  scenes_.clear();
  // The lists of raw pointers go before their owners, and the systems are then destroyed last
  // added first.
  sortedSystems_.clear();
  systemsByType_.clear();
  while (!systems_.empty()) systems_.pop_back();
  // Teardown may have destroyed the game that was current before it.
  const auto& live = threadGames_.live;
  // If previous is this game, LeaveThread below picks the replacement. If it is another live game,
  // LeaveThread sees that this one is no longer current and leaves the choice alone.
  if (previous && std::find(live.begin(), live.end(), previous) != live.end()) threadGames_.current = previous;
  LeaveThread();
}

size_t Game::NextTypeSlot() {
  static std::atomic<size_t> next{0};
  // Relaxed order is enough, since the slots need to be unique but publish no other data.
  return next.fetch_add(1, std::memory_order_relaxed);
}

Game& Game::Current() {
  if (Game* g = threadGames_.current) return *g;
  throw std::logic_error("Game::Current: no game is running on this thread (make a bh::Game first)");
}

Game* Game::TryCurrent() { return threadGames_.current; }

// Puts this game at the back of the thread's list. With live = [A, B], A.MakeCurrent() gives [B,
// A], so when A goes away B becomes current again. A game sits in one thread's list at a time, so
// it leaves the old one before joining another.
void Game::MakeCurrent() {
  ThreadGames& here = threadGames_;
  if (here.current == this) return;
  if (thread_ != &here) {
    LeaveThread();
    thread_ = &here;
  } else {
    here.live.erase(std::remove(here.live.begin(), here.live.end(), this), here.live.end());
  }
  here.live.push_back(this);
  here.current = this;
}

// Does nothing for a game that is on no thread, so calling it again has no effect.
void Game::LeaveThread() {
  if (!thread_) return;
  auto& live = thread_->live;
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (thread_->current == this) thread_->current = live.empty() ? nullptr : live.back();
  thread_ = nullptr;
}

void Game::SortSystems() {
  std::vector<GameSystem*> sorted;
  for (auto& s : systems_) sorted.push_back(s.get());
  // The stable sort keeps systems of equal Order() in the order they were added.
  std::stable_sort(sorted.begin(), sorted.end(), [](GameSystem* a, GameSystem* b) { return a->Order() < b->Order(); });
  // A system can be added from inside a hook (a component woken by a scene load at the end of the
  // frame adds the service it needs); the loop still walking the old list keeps it until the next frame.
  retiredSystemLists_.push_back(std::move(sortedSystems_));
  // Moving a vector hands over its heap buffer, so the iterators of a loop in progress stay valid
  // in the retired list while new loops use this one.
  sortedSystems_ = std::move(sorted);
}

// ---------------------------------------------------------------- frames

void Game::Frame() {
  // Several games can share a thread, so each frame claims it before any hook runs.
  MakeCurrent();
  // None of this frame's system loops has begun, so the lists kept for earlier loops can go.
  retiredSystemLists_.clear();
  // A clock that runs backwards, or yields NaN, counts as no time passed.
  const double real = std::max(0.0, clock_->NextFrameSeconds());
  time_.frameCount++;
  time_.unscaledDeltaTime = static_cast<float>(real);
  time_.unscaledTime += real;
  time_.realtimeSinceStartup += real;
  // Written as a negated comparison so that NaN is caught along with negative scales.
  if (!(time_.timeScale >= 0.0f)) time_.timeScale = 0.0f;
  // The cap applies before the scale. With real = 0.5, maximumDeltaTime = 0.1 and timeScale = 2,
  // dt is 0.2, while the unscaled times above advance by the full 0.5.
  const float dt = static_cast<float>(std::min(real, static_cast<double>(time_.maximumDeltaTime))) * time_.timeScale;
  time_.deltaTime = dt;
  time_.time += dt;

  for (GameSystem* s : sortedSystems_) s->BeginFrame();
  // Start must come before a component's first FixedUpdate. The second call below serves
  // components enabled during the fixed steps, so they can still get their first Update in this
  // frame.
  RunPendingStarts();
  RunFixedSteps();
  RunPendingStarts();
  RunPhase(kUpdate);
  scheduler_.RunDue();
  routines_.ResumeFrame();
  for (GameSystem* s : sortedSystems_) s->Animate(time_.deltaTime);
  RunPhase(kLateUpdate);
  for (GameSystem* s : sortedSystems_) s->AfterLateUpdate();
  routines_.ResumeEndOfFrame();
  // Comes after LateUpdate and the end-of-frame routines, so an object destroyed in Update still
  // gets its remaining hooks for this frame.
  ProcessDestroys();
  for (GameSystem* s : sortedSystems_) s->EndFrame();
}

void Game::Step(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
}

void Game::StepSeconds(double seconds) {
  // Measures unscaled time, so it also ends when timeScale is 0, but it needs a clock that moves
  // forward. The small margin avoids an extra frame when rounding leaves the sum just short, as 60
  // frames of 1/60 second may. Zero or negative seconds run no frame.
  const double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end) Frame();
}

// Spends the frame's time in equal steps and carries the rest over. With a step of 0.02, an empty
// accumulator and a frame of 0.05, two steps run and about 0.01 remains. During the steps
// deltaTime holds the step length, and the frame's own value is put back at the end.
void Game::RunFixedSteps() {
  fixedAccumulator_ += time_.deltaTime;
  const float frameDelta = time_.deltaTime;
  int steps = 0;
  for (;;) {
    // Checked on each pass because a hook may change the step. The floor also replaces NaN and
    // prevents a division by zero below.
    if (!(time_.fixedDeltaTime >= 0.0001f)) time_.fixedDeltaTime = 0.0001f;
    const double step = time_.fixedDeltaTime;
    // Never more steps than the longest frame allows, so a slow frame cannot snowball.
    const int maxSteps = std::max(1, static_cast<int>(std::ceil(time_.maximumDeltaTime / step)));
    // The tolerance lets a step run when rounding has left the accumulator a hair short of it.
    if (fixedAccumulator_ + 1e-7 < step || steps >= maxSteps) break;
    time_.inFixedTimeStep = true;
    time_.deltaTime = static_cast<float>(step);
    RunPhase(kFixedUpdate);
    for (GameSystem* s : sortedSystems_) s->FixedStep(static_cast<float>(step));
    time_.fixedTime += step;
    fixedAccumulator_ -= step;
    ++steps;
  }
  // A step begun within the tolerance leaves a tiny negative remainder.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  if (steps > 0 && fixedAccumulator_ > time_.fixedDeltaTime) fixedAccumulator_ = 0;  // dropped time after a stall
  time_.inFixedTimeStep = false;
  time_.deltaTime = frameDelta;
}

void Game::RunPhase(Phase phase) {
  auto& list = phases_[phase];
  // The count is taken once, so components enabled by a hook of this phase wait for its next run.
  // Access is by index because such an addition may reallocate the list.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Null marks a component that left the list. One that is listed but has not had its Start yet
    // is passed over.
    if (!c || !c->started_) continue;
    switch (phase) {
      case kUpdate:
        c->Update();
        break;
      case kLateUpdate:
        c->LateUpdate();
        break;
      case kFixedUpdate:
        c->FixedUpdate();
        break;
    }
  }
  // Closing holes has to wait until the walk is over, since it shifts the entries.
  if (phaseHasHoles_[phase]) Compact(phase);
}

// Slides the remaining entries down in order: [A, null, B] becomes [A, B], and B's slot changes
// from 2 to 1. Without the new slot, RemoveFromPhases would clear the wrong entry.
void Game::Compact(Phase phase) {
  auto& list = phases_[phase];
  size_t w = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    if (!list[r]) continue;
    list[w] = list[r];
    list[w]->phaseSlot_[phase] = static_cast<int>(w);
    ++w;
  }
  list.resize(w);
  phaseHasHoles_[phase] = false;
}

void Game::RunPendingStarts() {
  // A Start can enable further components, which land in the emptied queue and are served by the
  // next round. The limit stops an endless chain; what is left stays queued for the next call.
  for (int round = 0; round < 16 && !pendingStarts_.empty(); ++round) {
    std::vector<Handle<Component>> list;
    list.swap(pendingStarts_);
    for (auto& h : list) {
      Component* c = h.Get();
      if (!c) continue;
      c->startQueued_ = false;
      // A component disabled while waiting drops out here. Its queued flag is already cleared, so
      // enabling it again queues it again.
      if (c->started_ || !c->enabledRuntime_) continue;
      // Set before the call, so a component that disables and re-enables itself inside Start is
      // not queued a second time.
      c->started_ = true;
      c->Start();
    }
  }
}

// ---------------------------------------------------------------- lifecycle

static uint32_t PhaseBit(int phase) {
  // The indices must agree with the order of Component::phaseSlot_: Update, LateUpdate,
  // FixedUpdate.
  return phase == 0 ? kHookUpdate : (phase == 1 ? kHookLateUpdate : kHookFixedUpdate);
}

void Game::AddToPhases(Component& c) {
  for (int p = 0; p < 3; ++p) {
    if (!(c.hookMask_ & PhaseBit(p)) || c.phaseSlot_[p] >= 0) continue;
    c.phaseSlot_[p] = static_cast<int>(phases_[p].size());
    phases_[p].push_back(&c);
  }
}

// Leaves a hole instead of erasing, because RunPhase may be walking the list at this moment. A
// component enabled again is appended, so it then runs after those already listed.
void Game::RemoveFromPhases(Component& c) {
  for (int p = 0; p < 3; ++p) {
    if (c.phaseSlot_[p] < 0) continue;
    phases_[p][c.phaseSlot_[p]] = nullptr;
    phaseHasHoles_[p] = true;
    c.phaseSlot_[p] = -1;
  }
}

void Game::JoinRoles(Component& c) {
  const std::vector<RoleId>& roles = c.GetRoles();
  if (roles.empty()) return;
  // Runs parallel to GetRoles(), with -1 for a role not joined. It is sized on the first join, and
  // later calls keep the slots.
  if (c.roleSlots_.size() != roles.size()) c.roleSlots_.assign(roles.size(), -1);
  for (size_t i = 0; i < roles.size(); ++i)
    if (c.roleSlots_[i] < 0) Roles(roles[i]).Join(c, c.roleSlots_[i]);
}

void Game::LeaveRoles(Component& c) {
  const std::vector<RoleId>& roles = c.GetRoles();
  for (size_t i = 0; i < c.roleSlots_.size(); ++i)
    if (c.roleSlots_[i] >= 0) Roles(roles[i]).Leave(c.roleSlots_[i]);
}

// The flag and the lists are set before OnEnable, so a hook that disables its own component finds
// everything in place to undo. A component that has started is not queued for Start again.
void Game::EnableComponent(Component& c) {
  if (c.enabledRuntime_) return;
  c.enabledRuntime_ = true;
  AddToPhases(c);
  JoinRoles(c);
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    pendingStarts_.emplace_back(&c);
  }
  c.OnEnable();
}

void Game::DisableComponent(Component& c) {
  if (!c.enabledRuntime_) return;
  c.enabledRuntime_ = false;
  RemoveFromPhases(c);
  LeaveRoles(c);
  c.OnDisable();
}

void Game::OnComponentAdded(GameObject& object, Component& c) {
  // The Transform gets no hooks. On an inactive object the waking is left to ActivateTree.
  if (&c == object.transform_ || !object.activeInHierarchy_) return;
  c.awoken_ = true;
  c.Awake();
  // Checked after Awake, which may have disabled the component, deactivated its object or asked
  // for its destruction.
  if (c.enabled_ && object.activeInHierarchy_ && !c.destroyQueued_) EnableComponent(c);
}

void Game::SetComponentEnabled(Component& c, bool enabled) {
  GameObject* go = c.gameObject_;
  // On an inactive object there is nothing to switch now; ActivateTree reads enabled_ when the
  // object wakes.
  if (!go || !go->activeInHierarchy_ || &c == go->transform_) return;
  if (enabled)
    EnableComponent(c);
  else
    DisableComponent(c);
}

// Wakes an object's own components in order, then its children, so a parent's hooks run before
// those of its children. State is tested again after callbacks because they can deactivate, move
// or destroy things.
void Game::ActivateTree(GameObject& go) {
  go.activeInHierarchy_ = true;
  // Index 0 is the Transform. The size is read on each pass because a hook may add components;
  // those were already enabled on being added, and EnableComponent ignores a repeat.
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    if (!go.activeInHierarchy_) return;  // a callback deactivated us again
    if (c->destroyQueued_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    if (c->enabled_ && go.activeInHierarchy_) EnableComponent(*c);
  }
  std::vector<Transform*> children = go.transform_->Children();
  for (Transform* t : children) {
    if (!go.activeInHierarchy_) return;
    GameObject* child = t->GetGameObject();
    if (child->transform_->GetParent() != go.transform_) continue;  // moved by a callback
    // A child still being built is left alone until ActivateBuilt clears its flag.
    if (child->activeSelf_ && !child->activeInHierarchy_ && !child->pendingBuild_) ActivateTree(*child);
  }
}

void Game::DeactivateTree(GameObject& go) {
  if (!go.activeInHierarchy_) return;
  go.activeInHierarchy_ = false;
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    DisableComponent(*c);
    // Routines end when the object is deactivated, not when just the component is disabled.
    routines_.StopAllOf(c);
  }
  std::vector<Transform*> children = go.transform_->Children();
  for (Transform* t : children) DeactivateTree(*t->GetGameObject());
}

void Game::OnActiveChanged(GameObject& go) {
  if (go.pendingBuild_) return;
  GameObject* parent = go.Parent();
  // An object with activeSelf_ true under an inactive parent should still be inactive, and wakes
  // when the parent does.
  const bool should = go.activeSelf_ && (!parent || parent->activeInHierarchy_);
  if (should && !go.activeInHierarchy_)
    ActivateTree(go);
  else if (!should && go.activeInHierarchy_)
    DeactivateTree(go);
}

void Game::SetSceneRecursive(GameObject& go, Scene* scene) {
  go.scene_ = scene;
  for (Transform* t : go.transform_->Children()) SetSceneRecursive(*t->GetGameObject(), scene);
}

void Game::OnParentChanged(GameObject& go, Transform* parent) {
  // Detaching to no parent keeps the scene, so the object becomes a root of the one it was in.
  Scene* scene = parent ? parent->GetGameObject()->scene_ : go.scene_;
  if (!parent && go.Parent() == nullptr) return;
  // Leave the old place (with the old scene's root list), then join the new scene and place.
  go.transform_->AttachTo(nullptr);
  if (go.scene_) {
    auto& roots = go.scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), &go), roots.end());
  }
  SetSceneRecursive(go, scene);
  if (parent) {
    go.transform_->AttachTo(parent);
  } else if (scene && std::find(scene->roots_.begin(), scene->roots_.end(), &go) == scene->roots_.end()) {
    scene->roots_.push_back(&go);
  }
  // Under a parent still being built the object sleeps, and wakes with the rest of the tree when
  // ActivateBuilt reaches the root.
  if (parent && parent->GetGameObject()->pendingBuild_) {
    if (go.activeInHierarchy_) DeactivateTree(go);
    return;
  }
  OnActiveChanged(go);
}

// ---------------------------------------------------------------- scenes

Scene& Game::CreateScene(std::string name, int buildIndex) {
  // Scenes are held by pointer, so references handed out stay valid when the vector grows.
  scenes_.push_back(std::make_unique<Scene>(std::move(name), buildIndex, nextSceneHandle_++));
  Scene& s = *scenes_.back();
  if (!activeScene_) activeScene_ = &s;
  return s;
}

Scene& Game::PersistentScene() {
  if (!persistentScene_) {
    scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", -1, nextSceneHandle_++));
    persistentScene_ = scenes_.back().get();
  }
  return *persistentScene_;
}

Scene& Game::TemplateScene() {
  if (!templateScene_) {
    scenes_.push_back(std::make_unique<Scene>("Templates", -1, nextSceneHandle_++));
    templateScene_ = scenes_.back().get();
    // Not being loaded keeps templates out of LoadedScenes, and so out of Find, the tag search and
    // pause notices.
    templateScene_->loaded_ = false;
  }
  return *templateScene_;
}

void Game::UnloadScene(Scene& scene) {
  if (&scene == persistentScene_ || &scene == templateScene_) return;
  std::vector<GameObject*> roots = scene.roots_;
  // Hooks run for all the roots before the first is freed, so an OnDestroy can still reach objects
  // elsewhere in the scene.
  for (GameObject* r : roots) DestroyTree(*r);
  for (GameObject* r : roots) FreeObject(*r);
  scene.loaded_ = false;
  scene.valid_ = false;
  for (GameSystem* s : sortedSystems_) s->OnSceneUnloaded(scene);
  if (activeScene_ == &scene) {
    // The first ordinary scene in creation order takes over, or none if there is no other.
    activeScene_ = nullptr;
    for (auto& s : scenes_)
      if (s.get() != &scene && s.get() != persistentScene_ && s.get() != templateScene_) {
        activeScene_ = s.get();
        break;
      }
  }
  // This destroys the Scene object, so the caller's reference is dead afterwards.
  scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == &scene; }),
                scenes_.end());
}

Scene* Game::FindScene(std::string_view name) const {
  for (auto& s : scenes_)
    if (s->name_ == name && s.get() != persistentScene_ && s.get() != templateScene_) return s.get();
  return nullptr;
}

Scene* Game::FindSceneByBuildIndex(int buildIndex) const {
  for (auto& s : scenes_)
    if (s->buildIndex_ == buildIndex && buildIndex >= 0) return s.get();
  return nullptr;
}

bool Game::SetActiveScene(Scene& scene) {
  if (!scene.loaded_ || &scene == persistentScene_) return false;
  activeScene_ = &scene;
  return true;
}

std::vector<Scene*> Game::LoadedScenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

void Game::DontDestroyOnLoad(GameObject& object) {
  // Scenes list only roots, so the whole tree moves, starting from the topmost ancestor even when
  // a child was passed in.
  GameObject* root = &object;
  while (root->Parent()) root = root->Parent();
  Scene& p = PersistentScene();
  if (root->scene_ == &p) return;
  if (root->scene_) {
    auto& roots = root->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
  }
  SetSceneRecursive(*root, &p);
  p.roots_.push_back(root);
}

// ---------------------------------------------------------------- objects

GameObject* Game::CreateGameObjectForBuild(std::string name, Transform* parent, Scene* scene) {
  // The scene is the one given, else the parent's, else the active one, else a new one.
  if (!scene) scene = parent ? parent->GetGameObject()->scene_ : activeScene_;
  if (!scene) scene = &CreateScene("Scene");
  auto owned = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* go = owned.get();
  ownedIndex_[go] = ownedObjects_.size();
  ownedObjects_.push_back(std::move(owned));
  // While this is set OnActiveChanged returns at once, so components can be added without any
  // waking.
  go->pendingBuild_ = true;
  go->scene_ = scene;
  if (parent)
    go->transform_->AttachTo(parent);
  else
    scene->roots_.push_back(go);
  return go;
}

GameObject* Game::CreateGameObject(std::string name, Transform* parent) {
  GameObject* go = CreateGameObjectForBuild(std::move(name), parent, nullptr);
  go->pendingBuild_ = false;
  OnActiveChanged(*go);
  return go;
}

// Clears the flags of the whole tree before waking the root, because ActivateTree skips children
// still marked as being built.
void Game::ActivateBuilt(GameObject& root) {
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->pendingBuild_ = false;
    for (Transform* t : g->transform_->Children()) stack.push_back(t->GetGameObject());
  }
  OnActiveChanged(root);
}

// Copies an object and its descendants without running hooks, recording original to copy in map.
// References in the copies still point at the originals; they can be redirected only once the map
// is complete.
GameObject* Game::CloneTree(const GameObject& src, Transform* parent, Scene* scene,
                            std::unordered_map<const Object*, Object*>& map) {
  GameObject* dst = CreateGameObjectForBuild(src.name_, parent, scene);
  dst->tag_ = src.tag_;
  dst->layer_ = src.layer_;
  dst->activeSelf_ = src.activeSelf_;
  Transform* st = src.transform_;
  Transform* dt = dst->transform_;
  dt->localPosition_ = st->localPosition_;
  dt->localRotation_ = st->localRotation_;
  dt->localScale_ = st->localScale_;
  dt->MarkDirty();
  map[&src] = dst;
  map[st] = dt;
  for (size_t i = 1; i < src.components_.size(); ++i) {
    const Component* c = src.components_[i].get();
    std::unique_ptr<Component> copy = c->CloneComponent();
    map[c] = copy.get();
    dst->AddComponentInstance(std::move(copy), c->hookMask_);
  }
  for (Transform* child : st->Children()) CloneTree(*child->GetGameObject(), dt, scene, map);
  return dst;
}

// Redirects references that point into the cloned tree and keeps those that point outside it. A
// component that refers to its own child gets the child's copy, while one that refers to another
// object in the scene goes on sharing it.
static void RemapValue(void* value, const TypeInfo& type, const std::unordered_map<const Object*, Object*>& map) {
  switch (type.kind) {
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
      Object* target = type.refGet(value);
      if (!target) return;
      auto it = map.find(target);
      if (it != map.end()) type.refSet(value, it->second);
      return;
    }
    case FieldKind::Record:
      for (const FieldInfo& f : type.fields) RemapValue(f.Address(value), *f.type, map);
      return;
    case FieldKind::List: {
      size_t n = type.listSize(value);
      for (size_t i = 0; i < n; ++i) RemapValue(type.listAt(value, i), *type.element, map);
      return;
    }
    default:
      return;
  }
}

void Game::RemapReferences(const std::unordered_map<const Object*, Object*>& map,
                           const std::vector<Component*>& clones) {
  // The cast to void* gives the start of the most derived object, the type that GetTypeInfo
  // describes. A plain Component* may point elsewhere in it.
  for (Component* c : clones) RemapValue(dynamic_cast<void*>(c), c->GetTypeInfo(), map);
}

GameObject* Game::CloneForBuild(const GameObject& original, Transform* parent, Scene* scene) {
  if (!scene) scene = parent ? parent->GetGameObject()->scene_ : activeScene_;
  std::unordered_map<const Object*, Object*> map;
  GameObject* root = CloneTree(original, parent, scene, map);
  std::vector<Component*> clones;
  for (auto& [from, to] : map)
    if (auto* c = dynamic_cast<Component*>(to); c && !dynamic_cast<Transform*>(c)) clones.push_back(c);
  RemapReferences(map, clones);
  return root;
}

GameObject* Game::Instantiate(const GameObject& original, Transform* parent) {
  GameObject* root = CloneForBuild(original, parent, nullptr);
  root->name_ += "(Clone)";
  ActivateBuilt(*root);
  return root;
}

GameObject* Game::Instantiate(const GameObject& original, Vector3 position, Quaternion rotation, Transform* parent) {
  GameObject* root = CloneForBuild(original, parent, nullptr);
  root->name_ += "(Clone)";
  // Placed before activation, so Awake and OnEnable already see the final pose.
  root->transform_->SetPositionAndRotation(position, rotation);
  ActivateBuilt(*root);
  return root;
}

void Game::Destroy(GameObject* object, float delay) {
  if (!object) return;
  if (delay > 0.0f) {
    // Holds a handle, not a pointer, so an object that is gone when the delay ends is simply
    // skipped.
    Handle<GameObject> h(object);
    scheduler_.After(delay, TimeKind::Game, [this, h] {
      if (GameObject* o = h.Get()) Destroy(o);
    });
    return;
  }
  // A repeated request in the same frame is ignored, so the object is queued once.
  if (object->destroyQueued_) return;
  object->destroyQueued_ = true;
  destroyObjects_.emplace_back(object);
}

void Game::Destroy(Component* component, float delay) {
  if (!component) return;
  if (dynamic_cast<Transform*>(component)) {
    log_.Warning(fmt::format("Destroying the Transform of '{}' is not allowed; destroy the object instead",
                             component->GetName()));
    return;
  }
  if (delay > 0.0f) {
    Handle<Component> h(component);
    scheduler_.After(delay, TimeKind::Game, [this, h] {
      if (Component* c = h.Get()) Destroy(c);
    });
    return;
  }
  if (component->destroyQueued_) return;
  component->destroyQueued_ = true;
  destroyComponents_.emplace_back(component);
}

void Game::ProcessDestroys() {
  // Hooks may ask for more destruction, which goes into the emptied queues for the next round.
  // Anything left after the last round waits for the next frame.
  for (int round = 0; round < 64 && (!destroyObjects_.empty() || !destroyComponents_.empty()); ++round) {
    std::vector<Handle<Component>> comps;
    comps.swap(destroyComponents_);
    for (auto& h : comps)
      if (Component* c = h.Get()) DestroyImmediate(c);
    std::vector<Handle<GameObject>> objs;
    objs.swap(destroyObjects_);
    for (auto& h : objs)
      if (GameObject* o = h.Get()) DestroyImmediate(o);
  }
}

// Runs the hooks only: OnDisable through the whole tree first, then OnDestroy from parent to
// children. The memory stays until FreeObject.
void Game::DestroyTree(GameObject& go) {
  go.destroyQueued_ = true;
  DeactivateTree(go);
  for (size_t i = 1; i < go.components_.size(); ++i) {
    Component* c = go.components_[i].get();
    c->destroyQueued_ = true;
    if (c->awoken_) {
      // Cleared before the call so OnDestroy cannot run twice. Components that never woke get no
      // OnDestroy.
      c->awoken_ = false;
      c->OnDestroy();
    }
  }
  std::vector<Transform*> children = go.transform_->Children();
  for (Transform* t : children) DestroyTree(*t->GetGameObject());
}

// Drops what the game still holds on a component: list slots, routines, scheduled calls and the
// systems' records. The caller releases the memory afterwards.
void Game::FreeComponent(Component& c) {
  RemoveFromPhases(c);
  LeaveRoles(c);
  routines_.StopAllOf(&c);
  scheduler_.CancelOwner(c);
  for (GameSystem* s : sortedSystems_) s->OnObjectDestroyed(c);
}

// Frees children before the object itself. The loop ends because each freed child detaches from
// this transform.
void Game::FreeObject(GameObject& go) {
  while (!go.transform_->Children().empty()) FreeObject(*go.transform_->Children().back()->GetGameObject());
  for (size_t i = go.components_.size(); i-- > 0;) FreeComponent(*go.components_[i]);
  scheduler_.CancelOwner(go);
  for (GameSystem* s : sortedSystems_) s->OnObjectDestroyed(go);
  go.transform_->AttachTo(nullptr);
  if (go.scene_) {
    auto& roots = go.scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), &go), roots.end());
  }
  auto it = ownedIndex_.find(&go);
  if (it == ownedIndex_.end()) return;
  size_t idx = it->second;
  ownedIndex_.erase(it);
  // Fills the gap with the last object to avoid shifting the rest. Freeing A from [A, B, C] gives
  // [C, B], and C's recorded index becomes 0.
  if (idx != ownedObjects_.size() - 1) {
    std::swap(ownedObjects_[idx], ownedObjects_.back());
    ownedIndex_[ownedObjects_[idx].get()] = idx;
  }
  ownedObjects_.pop_back();
}

void Game::DestroyImmediate(GameObject* object) {
  if (!object) return;
  DestroyTree(*object);
  FreeObject(*object);
}

void Game::DestroyImmediate(Component* component) {
  if (!component || !component->gameObject_) return;
  GameObject& go = *component->gameObject_;
  if (component == go.transform_) return;
  DisableComponent(*component);
  if (component->awoken_) {
    component->awoken_ = false;
    component->OnDestroy();
  }
  FreeComponent(*component);
  auto& list = go.components_;
  // Looked up after the hooks, which may have added or removed components. Erasing the entry
  // destroys the component.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == component) {
      list.erase(list.begin() + static_cast<long>(i));
      go.ComponentsChanged();
      break;
    }
}

// ---------------------------------------------------------------- queries

static GameObject* FindInTree(GameObject& go, std::string_view name) {
  // An inactive object hides its whole branch. The search is depth first, parent before children.
  if (!go.ActiveInHierarchy()) return nullptr;
  if (go.GetName() == name) return &go;
  for (Transform* t : go.GetTransform()->Children())
    if (GameObject* f = FindInTree(*t->GetGameObject(), name)) return f;
  return nullptr;
}

GameObject* Game::Find(std::string_view name) const {
  if (name.find('/') != std::string_view::npos) {
    std::string_view path = name;
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    // For "/World/Door/Key" the root must be named "World", and its transform then looks up
    // "Door/Key". If that fails, the search goes on to other roots of the same name. "/World"
    // alone returns the root itself.
    size_t slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (Scene* s : LoadedScenes())
      for (GameObject* r : s->roots_) {
        if (r->GetName() != rootName || !r->ActiveInHierarchy()) continue;
        if (slash == std::string_view::npos) return r;
        Transform* t = r->GetTransform()->Find(path.substr(slash + 1));
        if (t && t->GetGameObject()->ActiveInHierarchy()) return t->GetGameObject();
      }
    return nullptr;
  }
  for (Scene* s : LoadedScenes())
    for (GameObject* r : s->roots_)
      if (GameObject* f = FindInTree(*r, name)) return f;
  return nullptr;
}

static void CollectTagged(GameObject& go, std::string_view tag, std::vector<GameObject*>& out) {
  if (!go.ActiveInHierarchy()) return;
  if (go.CompareTag(tag)) out.push_back(&go);
  for (Transform* t : go.GetTransform()->Children()) CollectTagged(*t->GetGameObject(), tag, out);
}

std::vector<GameObject*> Game::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (Scene* s : LoadedScenes())
    for (GameObject* r : s->roots_) CollectTagged(*r, tag, out);
  return out;
}

void Game::SetApplicationPaused(bool paused) {
  // Gathered as handles before any call, because a hook may destroy or disable components that are
  // still to be told.
  std::vector<Handle<Component>> targets;
  for (Scene* s : LoadedScenes())
    for (GameObject* r : s->roots_)
      for (Component* c : r->GetComponentsInChildren<Component>()) targets.emplace_back(c);
  for (auto& h : targets)
    if (Component* c = h.Get(); c && c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
}

}  // namespace bh
