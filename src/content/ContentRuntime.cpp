/*
 * Prepares a game to run authored content and loads its scenes. InstallContent builds a
 * ContentRuntime step by step, registers a load callback for each scene file and, last of all,
 * stores the runtime in the game's state, where Content finds it. When a scene is asked for, its
 * callback goes through LoadSceneForPlay, which builds the objects, checks the level's extent and
 * then builds the navigation mesh if the scene has settings for one. Errors travel back through
 * the ContentError pointer, and the callback also records the first failure in the runtime.
 */
#include "content/ContentRuntime.h"

#include <algorithm>

#include <fmt/format.h>

#include "content/PlatformComponents.h"
#include "platform/EngineServices.h"
#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/navigation/NavMeshSettings.h"
#include "platform/navigation/NavMeshSources.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/LayerMask.h"
#include "platform/remote/RemoteConfig.h"
#include "platform/scene/SceneManager.h"

namespace bh {

namespace {

// Holds the runtime by pointer, so that the slot can be empty until an install succeeds and
// Content can return null.
struct RuntimeSlot {
  std::unique_ptr<ContentRuntime> runtime;
};

// The remote configuration's keys and defaults (settings/remote-config.json), when shipped.
bool ReadRemoteDefaults(Game& game, const ContentLibrary& library, ContentError* error) {
  std::optional<std::string> path = library.Find(ContentKind::Settings, "remote-config");
  if (!path) return true;
  std::string text, message;
  if (!ReadTextFile(*path, text, error)) return false;
  if (RemoteConfig::Of(game).SetDefaults(text, &message)) return true;
  if (error) *error = {*path, "", message};
  return false;
}

// A scene with navigation settings gets its mesh built right after it loads.
bool SceneWantsNavigation(Scene& scene) {
  for (GameObject* root : scene.GetRootGameObjects())
    if (!root->GetComponentsInChildren<NavMeshSettings>(true).empty()) return true;
  return false;
}

}  // namespace

ContentRuntime* Content(Game& game) { return game.State<RuntimeSlot>().runtime.get(); }

bool ContentRuntime::IsEnvironmentScene(std::string_view name) {
  if (auto it = environments_.find(name); it != environments_.end()) return it->second;
  bool environment = false;
  if (std::optional<std::string> path = library.Find(ContentKind::Scene, name)) {
    std::string text;
    nlohmann::json doc;
    // value() throws on JSON that is not an object, hence the is_object test. Comparing as JSON
    // values means that a wrongly typed mark, such as the string "true" or the number 1, reads as
    // false instead of throwing.
    if (ReadTextFile(*path, text, nullptr) && ParseJson(text, *path, doc, nullptr) && doc.is_object())
      environment = doc.value("environment", nlohmann::json(false)) == nlohmann::json(true);
  }
  // False results are kept too, so each name costs at most one file read; a change to the file
  // after that is not noticed.
  environments_.emplace(std::string(name), environment);
  return environment;
}

bool CheckLevelExtent(Scene& scene, const std::string& file, ContentError* error) {
  NavMeshSourceSet sources;
  Log quiet;
  // The gathering gets a log of its own with the console off, so this check prints nothing there.
  quiet.SetConsoleEnabled(false);
  GatherNavMeshSources({&scene}, nullptr, sources, quiet);
  const std::vector<float>& v = sources.geometry.vertices;
  if (v.empty()) return true;
  // The bounds start from the first vertex and not from zero, so a level far from the origin is
  // measured by its size: x from 5000 to 5100 spans 100.
  float lo[2] = {v[0], v[2]}, hi[2] = {v[0], v[2]};
  // Vertices lie flat as x, y, z; y is skipped, since only the horizontal span is limited.
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    lo[0] = std::min(lo[0], v[i]), hi[0] = std::max(hi[0], v[i]);
    lo[1] = std::min(lo[1], v[i + 2]), hi[1] = std::max(hi[1], v[i + 2]);
  }
  // The span counts, not the distance from the origin: x from -900 to 1200 gives 2100 and fails
  // the 2000 limit.
  const float spanX = hi[0] - lo[0], spanZ = hi[1] - lo[1];
  // Written so that a NaN span fails too.
  if (spanX <= kMaxLevelExtent && spanZ <= kMaxLevelExtent) return true;
  if (error)
    *error = {file, "",
              fmt::format("the static colliders span {:.6g} x {:.6g} m, more than the {} m a level's navigation mesh "
                          "can cover (look for a huge scale or collider size)",
                          spanX, spanZ, kMaxLevelExtent)};
  return false;
}

// Needs an installed runtime, as Content's result is used without a null test. The extent is
// checked before the mesh is built, so an oversized level is refused with an error that names its
// file and never reaches BuildForLoadedScenes.
bool LoadSceneForPlay(Game& game, std::string_view name, Scene& scene, ContentError* error) {
  ContentRuntime* rt = Content(game);
  if (!rt->loader->LoadScene(name, scene, error)) return false;
  const std::string file = rt->library.Find(ContentKind::Scene, name).value_or(std::string(name));
  if (!CheckLevelExtent(scene, file, error)) return false;
  if (SceneWantsNavigation(scene)) Navigation(game)->BuildForLoadedScenes();
  return true;
}

bool ReadBuildList(const ContentLibrary& library, std::vector<std::string>& out, ContentError* error) {
  std::optional<std::string> path = library.Find(ContentKind::Settings, "build");
  if (!path) {
    if (error)
      *error = {library.Root(), "settings/build.json",
                "missing: the build list of scenes (0 splash, 1 menu, 2 gameplay)"};
    return false;
  }
  std::string text;
  nlohmann::json doc;
  if (!ReadTextFile(*path, text, error) || !ParseJson(text, *path, doc, error)) return false;
  // The order of the tests matters: contains comes before doc["scenes"], which would insert a null
  // entry for a missing key.
  if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
    if (error) *error = {*path, "scenes", "expected the list of scene names in build order"};
    return false;
  }
  if (doc["scenes"].empty()) {
    if (error) *error = {*path, "scenes", "the build list is empty (0 splash, 1 menu, 2 gameplay)"};
    return false;
  }
  for (size_t i = 0; i < doc["scenes"].size(); ++i) {
    const auto& n = doc["scenes"][i];
    // is_string must come first, because get<std::string>() throws on other kinds.
    if (!n.is_string() || !library.Find(ContentKind::Scene, n.get<std::string>())) {
      if (error)
        *error = {*path, fmt::format("scenes[{}]", i),
                  fmt::format("expected the name of a scene file, got {}", n.dump())};
      return false;
    }
    // Position in the list is the build index: ["A", "B"] gives B index 1. Names are appended, so
    // 'out' should come in empty, and after a failure it still holds the names before the bad one.
    out.push_back(n.get<std::string>());
  }
  return true;
}

// Works in order of need: the index is opened before anything is looked up in it, and clips load
// before the controllers that play them. The failing returns all come before the first
// RegisterScene, so a failed install registers no scene and stores no runtime. It does not undo
// what earlier steps put into the game, so callers should drop the game.
bool InstallContent(Game& game, const RuntimeOptions& options, ContentError* error) {
  InstallEngineServices(game);
  auto runtime = std::make_unique<ContentRuntime>();
  ContentRuntime& rt = *runtime;
  if (!rt.library.Open(options.contentRoot, error)) return false;
  RegisterPlatformComponents(rt.registry);
  if (options.registerGameComponents) options.registerGameComponents(rt.registry);

  if (std::optional<std::string> layers = rt.library.Find(ContentKind::Settings, "layers")) {
    std::string message;
    if (!game.State<PhysicsLayers>().LoadFile(*layers, &message)) {
      // The message names the file itself.
      if (message.starts_with(*layers + ": ")) message.erase(0, layers->size() + 2);
      if (error) *error = {*layers, "", message};
      return false;
    }
  }
  std::vector<AnimatorControllerError> controllerErrors;
  // Asking the index first means that a content folder without clips or controllers is accepted
  // and LoadDirectory is not called for it.
  if (!rt.library.Names(ContentKind::Animation).empty())
    controllerErrors =
        AnimationClips(game).LoadDirectory(rt.library.Root() + "/" + ContentLibrary::FolderOf(ContentKind::Animation));
  if (controllerErrors.empty() && !rt.library.Names(ContentKind::Animator).empty())
    controllerErrors = AnimatorControllers(game).LoadDirectory(rt.library.Root() + "/" +
                                                               ContentLibrary::FolderOf(ContentKind::Animator));
  if (!controllerErrors.empty()) {
    if (error) *error = {controllerErrors[0].file, controllerErrors[0].path, controllerErrors[0].message};
    return false;
  }
  if (!ReadBuildList(rt.library, rt.buildList, error)) return false;
  if (!ReadRemoteDefaults(game, rt.library, error)) return false;

  LoadHooks hooks;
  hooks.layerByName = [&game](std::string_view name) { return game.State<PhysicsLayers>().NameToLayer(name); };
  rt.loader = std::make_unique<SceneLoader>(game, rt.library, rt.registry, std::move(hooks));

  SceneManager& scenes = SceneManager::Of(game);
  for (const std::string& name : rt.library.Names(ContentKind::Scene)) {
    // A scene outside the build list keeps -1 and is registered by name only; one listed twice
    // gets its last index.
    int buildIndex = -1;
    for (size_t i = 0; i < rt.buildList.size(); ++i)
      if (rt.buildList[i] == name) buildIndex = static_cast<int>(i);
    // The name is captured by copy, since the list it comes from is gone after the loop. The
    // callback looks the runtime up through the game it is given, so it can only work once the
    // runtime is stored below.
    scenes.RegisterScene(name, buildIndex, [name](Game& g, Scene& scene, std::string* message) {
      ContentError e;
      if (LoadSceneForPlay(g, name, scene, &e)) return true;
      Content(g)->RecordLoadFailure(e);
      if (message) *message = e.ToString();
      return false;
    });
  }
  // Moving the pointer does not move the runtime itself, so references to its library and registry
  // stay valid.
  game.State<RuntimeSlot>().runtime = std::move(runtime);
  return true;
}

}  // namespace bh
