/*
 * Keeps the list of registered scenes and turns load and unload calls into queued requests, each
 * with an operation that reports its outcome. At the end of the frame ProcessPending takes the
 * queue and hands the requests, in order, to Load or Unload. Builders, component hooks and
 * listeners run inside those two and may call back into the manager, so the code holds SceneRefs,
 * object handles and ids across such calls and looks the target up again afterwards.
 */
#include "platform/scene/SceneManager.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Game.h"

namespace bh {

SceneManager& SceneManager::Of(Game& game) {
  if (SceneManager* s = game.FindSystem<SceneManager>()) return *s;
  return *game.AddSystem(std::make_unique<SceneManager>(game));
}

SceneManager& Scenes(Game& game) { return SceneManager::Of(game); }
SceneManager& Scenes() { return SceneManager::Of(Game::Current()); }

// ---------------------------------------------------------------- registry

bool SceneManager::RegisterScene(std::string name, int buildIndex, SceneBuilder build) {
  // The first check that fails supplies the reason, and a string left empty means the scene
  // passed. Index -1 skips the uniqueness check, so many by-name scenes can share it.
  std::string problem;
  if (name.empty())
    problem = "it has no name";
  else if (buildIndex < -1)
    problem = fmt::format("build index {} is below -1", buildIndex);
  else if (FindEntry(name))
    problem = "a scene of that name is registered already";
  else if (buildIndex >= 0 && FindEntry(buildIndex))
    problem = fmt::format("build index {} belongs to '{}'", buildIndex, FindEntry(buildIndex)->name);
  if (!problem.empty()) {
    game_.GetLog().Warning(fmt::format("Scene '{}' not registered: {}", name, problem));
    return false;
  }
  // Each entry has its own allocation, so its address stays fixed while entries_ grows. Queued
  // requests and a running Load hold plain pointers and references to entries and rely on that.
  auto e = std::make_unique<Entry>();
  e->name = std::move(name);
  e->buildIndex = buildIndex;
  e->build = std::move(build);
  entries_.push_back(std::move(e));
  return true;
}

const SceneManager::Entry* SceneManager::FindEntry(std::string_view name) const {
  for (auto& e : entries_)
    if (e->name == name) return e.get();
  return nullptr;
}

const SceneManager::Entry* SceneManager::FindEntry(int buildIndex) const {
  // Without this, looking up -1 would return whichever by-name scene was registered first.
  if (buildIndex < 0) return nullptr;
  for (auto& e : entries_)
    if (e->buildIndex == buildIndex) return e.get();
  return nullptr;
}

int SceneManager::BuildIndexOf(std::string_view name) const {
  const Entry* e = FindEntry(name);
  return e ? e->buildIndex : -1;
}

std::string SceneManager::NameOfBuildIndex(int buildIndex) const {
  const Entry* e = FindEntry(buildIndex);
  return e ? e->name : std::string();
}

int SceneManager::SceneCountInBuildList() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return e->buildIndex >= 0; }));
}

// ---------------------------------------------------------------- requests

std::shared_ptr<AsyncOperation> SceneManager::Queue(const Entry* entry, LoadSceneMode mode, const std::string& what) {
  // 'what' is the caller's wording of the scene for the warning, by index or by quoted name, since
  // a failed lookup leaves no entry to take a name from.
  auto op = std::make_shared<AsyncOperation>();
  if (!entry) {
    std::string message = fmt::format("Scene {} couldn't be loaded because it has not been registered", what);
    game_.GetLog().Warning(message);
    op->Fail(std::move(message));
    return op;
  }
  Request r;
  r.entry = entry;
  r.mode = mode;
  r.op = op;
  pending_.push_back(std::move(r));
  return op;
}

// The returned operation is dropped here; the queued request holds its own share, which keeps it
// alive until the load is done.
void SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) { LoadSceneAsync(buildIndex, mode); }
void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) { LoadSceneAsync(name, mode); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  return Queue(FindEntry(buildIndex), mode, fmt::format("with build index {}", buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  return Queue(FindEntry(name), mode, fmt::format("'{}'", name));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const SceneRef& scene) {
  auto op = std::make_shared<AsyncOperation>();
  if (!scene.IsValid()) {
    std::string message = fmt::format("Scene '{}' can't be unloaded: it is not loaded", scene.GetName());
    game_.GetLog().Warning(message);
    op->Fail(std::move(message));
    return op;
  }
  Request r;
  r.unload = true;
  r.scene = scene;
  r.op = op;
  pending_.push_back(std::move(r));
  return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  // The name is resolved now, not at the end of the frame. A scene whose load is still queued is
  // therefore not found, and of two loaded scenes with one name the first is taken.
  SceneRef scene = GetSceneByName(name);
  if (!scene.IsValid()) {
    // The reference that was not found carries no name, so the warning is written here, where the
    // requested name is known.
    auto op = std::make_shared<AsyncOperation>();
    std::string message = fmt::format("Scene '{}' can't be unloaded: it is not loaded", name);
    game_.GetLog().Warning(message);
    op->Fail(std::move(message));
    return op;
  }
  return UnloadSceneAsync(scene);
}

void SceneManager::EndFrame() { ProcessPending(); }

void SceneManager::ProcessPending() {
  // Hooks and listeners run inside the loop below. The flag stops a call from one of them from
  // starting a second batch in the middle of a load.
  if (processing_ || pending_.empty()) return;
  processing_ = true;
  // Requests made while these are carried out (in Awake, in sceneLoaded) wait for the next frame.
  std::vector<Request> batch;
  batch.swap(pending_);
  size_t i = 0;
  for (; i < batch.size(); ++i) {
    Request& r = batch[i];
    // A load held back by its caller stops the whole batch, unloads behind it included, and is
    // tried again on the next call.
    if (!r.unload && !r.op->allowSceneActivation) {
      r.op->progress_ = 0.9f;
      break;  // later requests keep their order behind it
    }
    if (r.unload)
      Unload(r.scene, *r.op);
    else
      Load(*r.entry, r.mode, *r.op);
  }
  // The held request and those behind it go ahead of anything queued meanwhile. With A, B (held)
  // and C in the batch and D requested by A's Awake, pending_ becomes B, C, D.
  if (i < batch.size()) {
    std::vector<Request> rest(std::make_move_iterator(batch.begin() + static_cast<long>(i)),
                              std::make_move_iterator(batch.end()));
    for (Request& r : pending_) rest.push_back(std::move(r));
    pending_ = std::move(rest);
  }
  processing_ = false;
}

// Compared by address, so another scene that happens to have the same name is not taken for the
// persistent one.
bool SceneManager::IsPersistent(const Scene& scene) const { return &scene == &game_.PersistentScene(); }

void SceneManager::Load(const Entry& entry, LoadSceneMode mode, AsyncOperation& op) {
  Game& game = game_;
  if (mode == LoadSceneMode::Single) {
    // The old scenes go first, so a singleton of the new scene does not meet the old one's.
    std::vector<SceneRef> old;
    // References are gathered before anything is unloaded, because unloading may change the list
    // being walked. If one scene's OnDestroy removes another, Get returns null for it and it is
    // skipped.
    for (Scene* s : game.LoadedScenes())
      if (!IsPersistent(*s)) old.emplace_back(game, *s);
    for (SceneRef& ref : old)
      if (Scene* s = ref.Get()) game.UnloadScene(*s);
  }
  // In Single mode this is read after the unloads, so it cannot refer to a scene that was just
  // removed.
  SceneRef previousActive;
  if (Scene* a = game.GetActiveScene()) previousActive = SceneRef(game, *a);

  Scene& scene = game.CreateScene(entry.name, entry.buildIndex);
  // Needed because 'scene' dangles once the scene is unloaded, while ref can still be asked for
  // its handle and validity.
  const SceneRef ref(game, scene);
  game.SetActiveScene(scene);
  std::string error;
  const bool built = !entry.build || entry.build(game, scene, &error);
  if (!built) {
    std::string message =
        fmt::format("Scene '{}' failed to load: {}", entry.name, error.empty() ? "its builder refused" : error);
    game.GetLog().Error(message);
    // Listeners were not told that this scene loaded, so they must not hear that it went. While
    // its handle is in the set, OnSceneUnloaded returns early. The erase afterwards takes the
    // handle from ref, as the scene itself is gone by then.
    silentUnloads_.insert(scene.GetHandle());
    game.UnloadScene(scene);
    silentUnloads_.erase(ref.GetHandle());
    if (Scene* a = previousActive.Get()) game.SetActiveScene(*a);
    op.Fail(std::move(message));
    return;
  }
  // Waking one root can destroy another or unload the whole scene, so roots are held by handle and
  // both are checked before each call. Roots created during the waking are not in this list.
  std::vector<Handle<GameObject>> roots;
  for (GameObject* r : scene.GetRootGameObjects()) roots.emplace_back(r);
  for (auto& h : roots)
    if (GameObject* r = h.Get(); r && ref.IsValid()) game.ActivateBuilt(*r);
  // The former active scene is restored only after the waking, since objects made in Awake must
  // still land in the new scene. In Single mode the new scene stays active.
  if (mode == LoadSceneMode::Additive)
    if (Scene* a = previousActive.Get()) game.SetActiveScene(*a);
  if (!ref.IsValid()) {  // a callback of the new scene unloaded it again
    op.Fail(fmt::format("Scene '{}' was unloaded while it loaded", entry.name));
    return;
  }
  // Listeners run before the operation finishes, so code waiting on the operation continues after
  // whatever they set up.
  NotifyLoaded(ref, mode);
  op.Finish(ref);
}

void SceneManager::Unload(const SceneRef& ref, AsyncOperation& op) {
  // The scene was loaded when the request was made, but a Single load or another unload may have
  // removed it since.
  Scene* scene = ref.Get();
  if (!scene) {
    op.Fail(fmt::format("Scene '{}' can't be unloaded: it is not loaded", ref.GetName()));
    return;
  }
  // The count is taken now, not when the request was made. With A and B loaded and both queued for
  // unloading, A goes and B is refused because the count has fallen to 1.
  if (SceneCount() <= 1 && !IsPersistent(*scene)) {
    std::string message = fmt::format("Scene '{}' can't be unloaded: it is the last loaded scene", ref.GetName());
    game_.GetLog().Warning(message);
    op.Fail(std::move(message));
    return;
  }
  game_.UnloadScene(*scene);
  op.Finish(ref);
}

// ---------------------------------------------------------------- queries

SceneRef SceneManager::GetActiveScene() const {
  Scene* a = game_.GetActiveScene();
  return a && a->IsLoaded() ? SceneRef(game_, *a) : SceneRef{};
}

bool SceneManager::SetActiveScene(const SceneRef& scene) {
  Scene* s = scene.Get();
  if (!s || IsPersistent(*s) || !game_.SetActiveScene(*s)) {
    game_.GetLog().Warning(fmt::format("SetActiveScene failed: scene '{}' is not loaded", scene.GetName()));
    return false;
  }
  return true;
}

SceneRef SceneManager::GetSceneByName(std::string_view name) const {
  for (Scene* s : game_.LoadedScenes())
    if (s->GetName() == name && !IsPersistent(*s)) return SceneRef(game_, *s);
  return {};
}

SceneRef SceneManager::GetSceneByBuildIndex(int buildIndex) const {
  // By-name scenes carry -1, so a negative index would otherwise match the first of them.
  if (buildIndex < 0) return {};
  for (Scene* s : game_.LoadedScenes())
    if (s->GetBuildIndex() == buildIndex) return SceneRef(game_, *s);
  return {};
}

int SceneManager::SceneCount() const {
  int n = 0;
  for (Scene* s : game_.LoadedScenes()) n += !IsPersistent(*s);
  return n;
}

SceneRef SceneManager::GetSceneAt(int index) const {
  int n = 0;
  for (Scene* s : game_.LoadedScenes()) {
    if (IsPersistent(*s)) continue;
    // The persistent scene does not use up an index: with it, A and B loaded, index 1 gives B. A
    // negative or too large index never matches and gives an invalid reference.
    if (n++ == index) return SceneRef(game_, *s);
  }
  return {};
}

// ---------------------------------------------------------------- notifications

SceneManager::SubscriptionId SceneManager::SubscribeSceneLoaded(LoadedListener listener, const Object* owner) {
  Listener<LoadedListener> l;
  // Both listener lists draw from this one counter, so an id is unique across them and Unsubscribe
  // can search both without knowing the kind.
  l.id = nextSubscription_++;
  l.fn = std::move(listener);
  l.owner.Reset(owner);
  // Recorded apart from the handle, because an empty handle alone cannot tell a listener without
  // an owner from one whose owner was destroyed.
  l.owned = owner != nullptr;
  loadedListeners_.push_back(std::move(l));
  return loadedListeners_.back().id;
}

SceneManager::SubscriptionId SceneManager::SubscribeSceneUnloaded(UnloadedListener listener, const Object* owner) {
  Listener<UnloadedListener> l;
  l.id = nextSubscription_++;
  l.fn = std::move(listener);
  l.owner.Reset(owner);
  l.owned = owner != nullptr;
  unloadedListeners_.push_back(std::move(l));
  return unloadedListeners_.back().id;
}

void SceneManager::Unsubscribe(SubscriptionId id) {
  auto drop = [id](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [id](auto& l) { return l.id == id; }), list.end());
  };
  drop(loadedListeners_);
  drop(unloadedListeners_);
}

namespace {
// Calls every live listener of a snapshot, skipping those unsubscribed meanwhile, then forgets
// listeners whose owner is gone.
template <class List, class Call>
void Deliver(List& list, Call&& call) {
  // Ids are copied instead of iterators because a listener may subscribe or unsubscribe and so
  // move the list's elements. Listeners added during delivery are not in the snapshot and first
  // hear the next event.
  std::vector<uint64_t> ids;
  for (auto& l : list) ids.push_back(l.id);
  for (uint64_t id : ids) {
    auto it = std::find_if(list.begin(), list.end(), [id](auto& l) { return l.id == id; });
    if (it == list.end() || !it->Alive() || !it->fn) continue;
    auto fn = it->fn;  // the listener may unsubscribe itself
    call(fn);
  }
  // Erasing waits until the loop is over and also catches owners destroyed by the listeners just
  // called.
  list.erase(std::remove_if(list.begin(), list.end(), [](auto& l) { return !l.Alive(); }), list.end());
}
}  // namespace

void SceneManager::NotifyLoaded(const SceneRef& scene, LoadSceneMode mode) {
  Deliver(loadedListeners_, [&](auto& fn) { fn(scene, mode); });
}

void SceneManager::OnSceneUnloaded(Scene& scene) {
  if (silentUnloads_.count(scene.GetHandle())) return;
  const SceneRef ref(game_, scene);
  Deliver(unloadedListeners_, [&](auto& fn) { fn(ref); });
}

}  // namespace bh
