/*
 * Turns JSON text into game objects in separate passes: parse, build the object tree, resolve
 * references, then activate the roots. One ObjectBuilder serves one file; while it builds, the
 * field reader puts references aside in a list, and they are looked up once the whole tree exists,
 * so a reference may name an object further down. A "prefab" key leads back into
 * SceneLoader::Prefab, which may load another file with a builder of its own and keeps the
 * finished template for later use. When building or resolving fails, the loader calls Abort, which
 * destroys the roots made so far.
 */
#include "content/SceneLoader.h"

#include <cmath>

#include <fmt/format.h>

#include "content/FieldReader.h"

namespace bh {

using nlohmann::json;

// json::parse throws before the assignment takes place, so after a failure 'out' still holds what
// it held before. 'file' serves the error text; nothing is read from it.
bool ParseJson(const std::string& text, const std::string& file, json& out, ContentError* error) {
  try {
    out = json::parse(text);
    return true;
  } catch (const json::exception& e) {
    // Besides syntax errors, a number too large for a double (1e999) is refused here.
    if (error) *error = {file, "", fmt::format("not valid JSON: {}", e.what())};
    return false;
  }
}

namespace {

// A NaN component fails these tests too, since comparisons with NaN are false, so the vector
// counts as out of bounds. The limit itself is allowed: 10000 passes as a coordinate, 10000.5 does
// not.
bool WithinBounds(const Vector3& v, float limit) {
  return std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// Build and Override both refuse a key missing from this list, so a misspelt key is an error
// instead of being silently ignored. A new key has to be added here, handled in the code, and
// named in the two error texts that spell the list out.
const std::vector<std::string> kObjectKeys = {"name",     "id",    "tag",        "layer",    "active", "position",
                                              "rotation", "scale", "components", "children", "prefab"};

// Builds the objects of one file and resolves the references among them.
class ObjectBuilder {
 public:
  ObjectBuilder(SceneLoader& loader, std::string file, bool prefabFile)
      : loader_(loader),
        game_(loader.GetGame()),
        file_(std::move(file)),
        prefabFile_(prefabFile),
        reader_(file_, refs_) {}

  // Creates one object with its subtree. A failure returns null and leaves the partly built object
  // in place, since removal is left to Abort. 'where' is the path inside the file and grows on the
  // way down, as in objects[3].children[0].components[1].
  GameObject* Build(const json& j, Transform* parent, Scene* scene, const std::string& where, ContentError& error);
  bool ResolveReferences(ContentError& error);
  // Roots go in the reverse order of their creation, and the handle check skips one that is
  // already gone. Prefab templates loaded on the way are not in roots_, so they stay cached for
  // the next load.
  void Abort() {
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
      if (GameObject* g = it->Get()) game_.DestroyImmediate(g);
    roots_.clear();
  }
  const std::vector<Handle<GameObject>>& Roots() const { return roots_; }

 private:
  bool Fail(ContentError& error, const std::string& where, std::string message) {
    error = {file_, where, std::move(message)};
    return false;
  }
  // Counts the levels of "children" being built; a file deeper than the limit is refused before
  // the recursion could exhaust the stack.
  struct NestingGuard {
    int& depth;
    explicit NestingGuard(int& d) : depth(++d) {}
    // Runs on early returns as well, so sibling lists start from the same depth.
    ~NestingGuard() { --depth; }
  };
  bool ApplyObjectKeys(const json& j, GameObject& go, const std::string& where, ContentError& error);
  // Children of a prefab instance that name one of the prefab's children change that child
  // (keys, component fields, its own children) instead of adding a new one.
  bool BuildChildren(const json& j, GameObject& go, bool merge, Scene* scene, const std::string& where,
                     ContentError& error);
  static GameObject* ExistingChild(const json& child, GameObject& parent);
  bool Override(const json& j, GameObject& go, Scene* scene, const std::string& where, ContentError& error);
  bool AddComponents(const json& list, GameObject& go, bool overridesAllowed, const std::string& where,
                     ContentError& error);
  Object* FindTarget(const PendingReference& ref, ContentError& error);
  GameObject* FindPath(const std::string& path, const std::string& where, ContentError& error);

  SceneLoader& loader_;
  Game& game_;
  std::string file_;
  // Decides where FindPath starts: at the root's children for a prefab, at the roots for a scene.
  bool prefabFile_;
  // Filled through reader_, which receives file_ and refs_ in the constructor. Members are
  // initialised in declaration order, so both have to stay declared above reader_.
  std::vector<PendingReference> refs_;
  FieldReader reader_;
  std::vector<Handle<GameObject>> roots_;
  // Ids of this file alone: a nested prefab has its own builder, so its ids cannot be named from
  // here and may repeat without a clash.
  std::unordered_map<std::string, Handle<GameObject>> ids_;
  int depth_ = 0;
};

GameObject* ObjectBuilder::Build(const json& j, Transform* parent, Scene* scene, const std::string& where,
                                 ContentError& error) {
  if (!j.is_object()) {
    Fail(error, where, fmt::format("expected an object description, got {}", JsonKindName(j)));
    return nullptr;
  }
  // Keys are checked before the object is created, so a bad key leaves nothing behind from this
  // description.
  for (auto& [key, v] : j.items())
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end()) {
      Fail(error, where + "." + key,
           "unknown key of an object (name, id, tag, layer, active, position, rotation, scale, components, children, "
           "prefab)");
      return nullptr;
    }
  GameObject* go = nullptr;
  bool fromPrefab = j.contains("prefab");
  if (fromPrefab) {
    if (!j["prefab"].is_string()) {
      Fail(error, where + ".prefab", "expected a prefab name");
      return nullptr;
    }
    GameObject* tpl = loader_.Prefab(j["prefab"].get<std::string>(), &error);
    if (!tpl) {
      // An error from another file is wrapped so that it also names the place here that asked for
      // the prefab. With prefab A using B and B using C, an error in C is wrapped once in B and
      // again in A. An error that already names this file is left as it is.
      if (error.path.empty() && error.file.empty()) error.path = where + ".prefab";
      if (error.file != file_) error = {file_, where + ".prefab", error.ToString()};
      return nullptr;
    }
    // The clone brings the template's components and children, so the steps below treat the keys
    // as changes to them. That is also why "name" is required in the other branch but optional
    // here.
    go = game_.CloneForBuild(*tpl, parent, scene);
  } else {
    if (!j.contains("name") || !j["name"].is_string()) {
      Fail(error, where + ".name", "every object needs a name");
      return nullptr;
    }
    go = game_.CreateGameObjectForBuild(j["name"].get<std::string>(), parent, scene);
  }
  // Recorded before the steps that can fail, so that Abort finds a half-built root. A child is not
  // recorded, because it is reached through its parent.
  if (!parent) roots_.emplace_back(go);
  if (!ApplyObjectKeys(j, *go, where, error)) return nullptr;
  if (j.contains("components") && !AddComponents(j["components"], *go, fromPrefab, where + ".components", error))
    return nullptr;
  if (!BuildChildren(j, *go, fromPrefab, scene, where, error)) return nullptr;
  return go;
}

bool ObjectBuilder::BuildChildren(const json& j, GameObject& go, bool merge, Scene* scene, const std::string& where,
                                  ContentError& error) {
  if (!j.contains("children")) return true;
  const json& children = j["children"];
  if (!children.is_array()) return Fail(error, where + ".children", "expected a list of objects");
  // The count covers this builder's lists alone; a prefab named inside starts again from zero in
  // its own builder. With the limit of 64, the 64th list nested in the others is built and the
  // 65th is refused, even if it is empty.
  NestingGuard nesting(depth_);
  if (depth_ > kMaxObjectNesting)
    return Fail(error, where + ".children",
                fmt::format("objects nest deeper than {} levels through \"children\"", kMaxObjectNesting));
  for (size_t i = 0; i < children.size(); ++i) {
    const json& c = children[i];
    const std::string at = fmt::format("{}.children[{}]", where, i);
    // 'merge' is true for a prefab instance and for children reached through Override. An object
    // made fresh from this file adds its children as they come, even when two have the same name.
    GameObject* existing = merge ? ExistingChild(c, go) : nullptr;
    if (existing ? !Override(c, *existing, scene, at, error) : !Build(c, go.GetTransform(), scene, at, error))
      return false;
  }
  return true;
}

GameObject* ObjectBuilder::ExistingChild(const json& c, GameObject& parent) {
  // An entry that names a prefab becomes a new instance even if its name matches. One that is no
  // object, or has no usable name, goes on to Build, which reports the mistake. Where several
  // children share the name, the first is taken.
  if (!c.is_object() || c.contains("prefab") || !c.contains("name") || !c["name"].is_string()) return nullptr;
  const std::string name = c["name"].get<std::string>();
  for (Transform* t : parent.GetTransform()->Children())
    if (t->GetGameObject()->GetName() == name) return t->GetGameObject();
  return nullptr;
}

// The counterpart of Build for a child that already exists. What the entry leaves out keeps its
// present value, and merging continues into deeper children.
bool ObjectBuilder::Override(const json& j, GameObject& go, Scene* scene, const std::string& where,
                             ContentError& error) {
  for (auto& [key, v] : j.items())
    if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end())
      return Fail(error, where + "." + key,
                  "unknown key of an object (name, id, tag, layer, active, position, rotation, scale, components, "
                  "children, prefab)");
  if (!ApplyObjectKeys(j, go, where, error)) return false;
  if (j.contains("components") && !AddComponents(j["components"], go, true, where + ".components", error)) return false;
  return BuildChildren(j, go, true, scene, where, error);
}

// Checks and applies key by key, so a failure at "scale" leaves the earlier keys already set. That
// does no harm because the caller gives up the whole file and the object goes with it.
bool ObjectBuilder::ApplyObjectKeys(const json& j, GameObject& go, const std::string& where, ContentError& error) {
  if (j.contains("name")) {
    if (!j["name"].is_string() || j["name"].get<std::string>().empty())
      return Fail(error, where + ".name", "expected a name");
    go.SetName(j["name"].get<std::string>());
  }
  if (j.contains("id")) {
    if (!j["id"].is_string()) return Fail(error, where + ".id", "expected a text id");
    std::string id = j["id"].get<std::string>();
    if (ids_.count(id)) return Fail(error, where + ".id", fmt::format("duplicate id '{}'", id));
    ids_[id] = &go;
  }
  if (j.contains("tag")) {
    if (!j["tag"].is_string()) return Fail(error, where + ".tag", "expected a tag name");
    go.SetTag(j["tag"].get<std::string>());
  }
  if (j.contains("layer")) {
    const json& l = j["layer"];
    // -1 stands for "no valid layer" through the branches below. The number 14 is stored by
    // JsonToInt and passes; 40 is stored too but fails the range test. An integer too large for an
    // int, a fraction such as 2.5, and a name when no layerByName hook is set end as -1 and are
    // refused.
    int layer = -1;
    if (l.is_number_integer() && !JsonToInt(l, layer))
      layer = -1;
    else if (l.is_string() && loader_.Hooks().layerByName)
      layer = loader_.Hooks().layerByName(l.get<std::string>());
    if (layer < 0 || layer > 31)
      return Fail(error, where + ".layer",
                  fmt::format("expected a layer number 0..31 or a known layer name, got {}", l.dump()));
    go.SetLayer(layer);
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) return Fail(error, where + ".active", "expected true or false");
    go.SetActive(j["active"].get<bool>());
  }
  Transform* t = go.GetTransform();
  if (j.contains("position")) {
    // Read into a local and range-checked first, so a refused value does not reach the transform.
    Vector3 p;
    if (!reader_.Read(j["position"], &p, TypeOf<Vector3>(), where + ".position", error)) return false;
    if (!WithinBounds(p, kMaxCoordinate))
      return Fail(error, where + ".position",
                  fmt::format("{} is out of range (each coordinate at most {} m from the origin)", j["position"].dump(),
                              kMaxCoordinate));
    t->SetLocalPosition(p);
  }
  if (j.contains("rotation")) {
    Quaternion q;
    if (!reader_.Read(j["rotation"], &q, TypeOf<Quaternion>(), where + ".rotation", error)) return false;
    t->SetLocalRotation(q);
  }
  if (j.contains("scale")) {
    Vector3 s;
    if (!reader_.Read(j["scale"], &s, TypeOf<Vector3>(), where + ".scale", error)) return false;
    // The limit is on the size alone, so zero and negative factors pass: -1000 is accepted, -1001
    // is not.
    if (!WithinBounds(s, kMaxScale))
      return Fail(
          error, where + ".scale",
          fmt::format("{} is out of range (each factor between -{} and {})", j["scale"].dump(), kMaxScale, kMaxScale));
    t->SetLocalScale(s);
  }
  return true;
}

bool ObjectBuilder::AddComponents(const json& list, GameObject& go, bool overridesAllowed, const std::string& where,
                                  ContentError& error) {
  if (!list.is_array()) return Fail(error, where, "expected a list of components");
  for (size_t i = 0; i < list.size(); ++i) {
    const json& cj = list[i];
    std::string at = fmt::format("{}[{}]", where, i);
    if (!cj.is_object() || !cj.contains("component") || !cj["component"].is_string())
      return Fail(error, at, "expected a component: {\"component\": \"Name\", fields...}");
    std::string typeName = cj["component"].get<std::string>();
    const ComponentRegistry::Entry* entry = loader_.Registry().Find(typeName);
    if (!entry) return Fail(error, at + ".component", fmt::format("unknown component type '{}'", typeName));
    Component* target = nullptr;
    // On a prefab instance a component with the same type name is reused, so the listed fields
    // change and the others keep their values; when several match, the last one is taken. On a
    // fresh object each entry makes a new component, so a type may be listed twice.
    if (overridesAllowed)
      for (auto& c : go.Components())
        if (typeName == c->GetTypeName()) target = c.get();
    std::unique_ptr<Component> created;
    if (!target) {
      created = entry->create();
      target = created.get();
    }
    if (cj.contains("enabled")) {
      if (!cj["enabled"].is_boolean()) return Fail(error, at + ".enabled", "expected true or false");
      target->SetEnabled(cj["enabled"].get<bool>());
    }
    // dynamic_cast to void* gives the start of the complete object, which can differ from the
    // Component pointer when a type has several bases. "component" and "enabled" are passed along
    // because they were handled above and are not fields of the type.
    if (!reader_.ReadFields(cj, dynamic_cast<void*>(target), *entry->type, at, error, {"component", "enabled"}))
      return false;
    // Moving the unique_ptr leaves the component at its heap address, so addresses kept for
    // pending references stay valid. If reading the fields fails, the new component is freed while
    // such addresses may remain in refs_, which is why a failed build must not go on to
    // ResolveReferences.
    if (created) go.AddComponentInstance(std::move(created), entry->hookMask);
  }
  return true;
}

GameObject* ObjectBuilder::FindPath(const std::string& path, const std::string& where, ContentError& error) {
  // "#s1" looks up "s1" wherever the object sits in the tree; the rest of the text is not split at
  // slashes.
  if (path[0] == '#') {
    auto it = ids_.find(path.substr(1));
    if (it == ids_.end() || !it->second) {
      Fail(error, where, fmt::format("no object with id '{}'", path.substr(1)));
      return nullptr;
    }
    return it->second.Get();
  }
  std::vector<std::string> parts;
  size_t start = 0;
  // "Root/Child" gives two parts. Because the bound includes path.size(), "A/" gives "A" and an
  // empty part, and an empty path gives one empty part, so parts[0] exists below.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  std::vector<GameObject*> candidates;
  size_t first = 0;
  if (prefabFile_) {
    if (roots_.empty()) return nullptr;
    GameObject* root = roots_[0].Get();
    // The prefab root is written "." and is not matched by its name, so "./Gun/Muzzle" and
    // "Gun/Muzzle" lead to the same object.
    if (parts[0] == ".") {
      first = 1;
      candidates = {root};
    } else {
      for (Transform* c : root->GetTransform()->Children()) candidates.push_back(c->GetGameObject());
    }
  } else {
    for (auto& r : roots_) candidates.push_back(r.Get());
  }
  GameObject* current = nullptr;
  if (first == 1) {
    current = candidates[0];
    candidates.clear();
    if (parts.size() > 1)
      for (Transform* c : current->GetTransform()->Children()) candidates.push_back(c->GetGameObject());
  }
  for (size_t i = first; i < parts.size(); ++i) {
    GameObject* found = nullptr;
    // The scan covers the whole level even after a hit, to notice a second object of the same
    // name. Equal names elsewhere in the tree do not matter until a path passes through them.
    for (GameObject* c : candidates) {
      if (c->GetName() != parts[i]) continue;
      if (found) {
        Fail(error, where,
             fmt::format("the path '{}' is ambiguous: two objects named '{}' (give one an \"id\")", path, parts[i]));
        return nullptr;
      }
      found = c;
    }
    if (!found) {
      Fail(error, where, fmt::format("no object at path '{}' (nothing named '{}')", path, parts[i]));
      return nullptr;
    }
    current = found;
    candidates.clear();
    for (Transform* c : current->GetTransform()->Children()) candidates.push_back(c->GetGameObject());
  }
  return current;
}

Object* ObjectBuilder::FindTarget(const PendingReference& ref, ContentError& error) {
  GameObject* go = nullptr;
  if (!ref.prefab.empty()) {
    // The target is the shared template itself, not a copy, and is loaded here if needed. A prefab
    // that refers to itself this way is refused, because its name is still marked as loading while
    // its references are resolved.
    go = loader_.Prefab(ref.prefab, &error);
    if (!go) {
      error = {file_, ref.where, error.ToString()};
      return nullptr;
    }
  } else {
    go = FindPath(ref.path, ref.where, error);
    if (!go) return nullptr;
  }
  if (ref.type->kind == FieldKind::ObjectRef) return go;
  for (auto& c : go->Components())
    if (ref.type->refAccepts(c.get())) return c.get();
  Fail(error, ref.where, fmt::format("object '{}' has no {} component", go->GetName(), ref.type->name));
  return nullptr;
}

// Runs after the last Build call, when the paths and ids of the file are complete. It stops at the
// first reference without a target; fields set before that need no undoing, because the caller
// aborts the build.
bool ObjectBuilder::ResolveReferences(ContentError& error) {
  for (const PendingReference& ref : refs_) {
    Object* target = FindTarget(ref, error);
    if (!target) return false;
    if (!ref.type->refSet(ref.address, target))
      return Fail(error, ref.where, fmt::format("expected a {}", ref.type->name));
  }
  refs_.clear();
  return true;
}

}  // namespace

SceneLoader::SceneLoader(Game& game, const ContentLibrary& library, const ComponentRegistry& registry, LoadHooks hooks)
    : game_(game), library_(library), registry_(registry), hooks_(std::move(hooks)) {}

bool SceneLoader::LoadScene(std::string_view name, Scene& into, ContentError* error) {
  std::optional<std::string> path = library_.Find(ContentKind::Scene, name);
  if (!path) {
    if (error) *error = {library_.Root(), "", fmt::format("there is no scene named '{}'", name)};
    return false;
  }
  return LoadSceneFile(*path, into, error);
}

bool SceneLoader::LoadSceneFile(const std::string& path, Scene& into, ContentError* error) {
  std::string text;
  if (!ReadTextFile(path, text, error)) return false;
  return LoadSceneText(text, path, into, error);
}

bool SceneLoader::LoadSceneText(const std::string& text, const std::string& file, Scene& into, ContentError* error) {
  ContentError local;
  // Lets the code below write errors without testing for null; the text is dropped when the caller
  // passed none.
  ContentError& err = error ? *error : local;
  auto cached = parsedScenes_.find(file);
  // The stored text is compared in full, so changed content under the same file name is parsed
  // anew. Text that fails to parse also drops the old entry.
  if (cached == parsedScenes_.end() || cached->second.text != text) {
    json fresh;
    if (!ParseJson(text, file, fresh, &err)) {
      parsedScenes_.erase(file);
      return false;
    }
    cached =
        parsedScenes_.insert_or_assign(file, ParsedScene{text, std::make_shared<const json>(std::move(fresh))}).first;
  }
  // Held here: loading the objects could load another scene.
  const std::shared_ptr<const json> held = cached->second.doc;
  const json& doc = *held;
  if (!doc.is_object()) {
    err = {file, "", "expected a scene: {\"name\": ..., \"objects\": [...]}"};
    return false;
  }
  // The top level is checked while 'into' is still untouched, so these failures need no Abort.
  for (auto& [key, v] : doc.items())
    if (key != "name" && key != "objects" && key != "environment") {
      err = {file, key, "unknown key of a scene (name, environment, objects)"};
      return false;
    }
  if (doc.contains("environment") && !doc["environment"].is_boolean()) {
    err = {file, "environment", "expected true or false (whether a saved environment name may select this scene)"};
    return false;
  }
  if (!doc.contains("objects") || !doc["objects"].is_array()) {
    err = {file, "objects", "expected the list of the scene's objects"};
    return false;
  }
  ObjectBuilder builder(*this, file, false);
  const json& objects = doc["objects"];
  for (size_t i = 0; i < objects.size(); ++i) {
    if (!builder.Build(objects[i], nullptr, &into, fmt::format("objects[{}]", i), err)) {
      builder.Abort();
      return false;
    }
  }
  if (!builder.ResolveReferences(err)) {
    builder.Abort();
    return false;
  }
  // Activation waits until the reference fields are filled, so code that runs then finds them set.
  // The handle check skips a root that is gone by the time its turn comes.
  for (auto& root : builder.Roots())
    if (GameObject* r = root.Get()) game_.ActivateBuilt(*r);
  return true;
}

GameObject* SceneLoader::Prefab(std::string_view name, ContentError* error) {
  auto it = prefabs_.find(std::string(name));
  // A destroyed template leaves an empty handle, so the lookup falls through and the file is
  // loaded again.
  if (it != prefabs_.end() && it->second) return it->second.Get();
  std::optional<std::string> path = library_.Find(ContentKind::Prefab, name);
  if (!path) {
    if (error) *error = {library_.Root(), "", fmt::format("there is no prefab named '{}'", name)};
    return nullptr;
  }
  // The set holds the prefabs being built further up the call stack. If A contains B and B
  // contains A, the second request for A ends here instead of recursing without end.
  if (loadingPrefabs_.count(std::string(name))) {
    if (error) *error = {*path, "", fmt::format("prefab '{}' contains itself", name)};
    return nullptr;
  }
  return LoadPrefabFile(*path, std::string(name), error);
}

GameObject* SceneLoader::LoadPrefabFile(const std::string& path, const std::string& name, ContentError* error) {
  ContentError local;
  ContentError& err = error ? *error : local;
  std::string text;
  if (!ReadTextFile(path, text, &err)) return nullptr;
  json doc;
  if (!ParseJson(text, path, doc, &err)) return nullptr;
  // The common parent of the templates is made on first use. It is switched off before
  // ActivateBuilt, so it enters the game inactive.
  if (!templatesRoot_) {
    Scene& templates = game_.TemplateScene();
    templatesRoot_ = game_.CreateGameObjectForBuild("Prefabs", nullptr, &templates);
    templatesRoot_->SetActive(false);
    game_.ActivateBuilt(*templatesRoot_);
  }
  loadingPrefabs_.insert(name);
  ObjectBuilder builder(*this, path, true);
  // The prefab name opens the error path, giving for example Soldier.children[0]. The root is
  // built without a parent, so the builder lists it for Abort and FindPath.
  GameObject* root = builder.Build(doc, nullptr, &game_.TemplateScene(), name, err);
  bool ok = root && builder.ResolveReferences(err);
  // Cleared on success and failure alike; a name left behind would make the next request report
  // that the prefab contains itself.
  loadingPrefabs_.erase(name);
  if (!ok) {
    builder.Abort();
    return nullptr;
  }
  // Placed under the inactive parent before activation; in the other order the template would be
  // activated as a root of its own. The cache entry comes last, so prefabs_ holds finished
  // templates.
  root->GetTransform()->SetParent(templatesRoot_->GetTransform(), false);
  game_.ActivateBuilt(*root);
  prefabs_[name] = root;
  return root;
}

// For callers with no error to fill: a failure is logged and null returned, which the caller has
// to check. The copy takes the template's name in place of whatever Instantiate gave it.
GameObject* SceneLoader::Spawn(std::string_view prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  ContentError error;
  GameObject* tpl = Prefab(prefab, &error);
  if (!tpl) {
    game_.GetLog().Error(error.ToString());
    return nullptr;
  }
  GameObject* copy = game_.Instantiate(*tpl, position, rotation, parent);
  copy->SetName(tpl->GetName());
  return copy;
}

}  // namespace bh
