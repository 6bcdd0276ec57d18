/*
 * Keeps a game's controllers by name and fills that store from JSON text, single files or whole
 * folders. The loading methods all end in Take, which either hands the parsed controller to Add or
 * logs and returns the errors. Entries are shared pointers, so replacing or clearing one does not
 * destroy a controller that someone still holds.
 */
#include "platform/animation/AnimatorControllerLibrary.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/Game.h"
#include "platform/log/Log.h"

namespace bh {

bool AnimatorControllerLibrary::Add(AnimatorControllerPtr controller) {
  if (!controller || !controller->IsResolved() || controller->name.empty()) {
    LogWarning("An animator controller must be named and resolved before it is added; refused.");
    return false;
  }
  // std::move is only a cast here; the pointer is emptied inside the assignment, after its name
  // has been read for the key.
  controllers_[controller->name] = std::move(controller);
  return true;
}

std::vector<AnimatorControllerError> AnimatorControllerLibrary::Take(AnimatorControllerParseResult result) {
  if (result.Ok()) {
    Add(std::move(result.controller));
    return {};
  }
  for (const auto& e : result.errors) LogError(e.ToString());
  return std::move(result.errors);
}

std::vector<AnimatorControllerError> AnimatorControllerLibrary::LoadText(std::string_view json, std::string_view file) {
  return Take(ParseAnimatorController(json, file));
}

std::vector<AnimatorControllerError> AnimatorControllerLibrary::LoadFile(const std::string& path) {
  return Take(LoadAnimatorControllerFile(path));
}

std::vector<AnimatorControllerError> AnimatorControllerLibrary::LoadDirectory(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overload makes a missing folder give false instead of throwing. This error is
  // returned but not logged.
  if (!fs::is_directory(folder, ec)) return {{folder, "", "not a folder"}};
  std::vector<std::string> files;
  // Subfolders are not entered, and the extension must match exactly, so "A.JSON" is skipped.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
  // Directory order is unspecified. Sorting makes the outcome repeatable when a.json and b.json
  // define the same name: b.json is loaded last and wins.
  std::sort(files.begin(), files.end());
  std::vector<AnimatorControllerError> all;
  for (const auto& f : files) {
    auto errors = LoadFile(f);
    all.insert(all.end(), errors.begin(), errors.end());
  }
  return all;
}

AnimatorControllerPtr AnimatorControllerLibrary::Find(std::string_view name) const {
  auto it = controllers_.find(std::string(name));
  return it == controllers_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimatorControllerLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, c] : controllers_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

AnimatorControllerLibrary& AnimatorControllers(Game& game) { return game.State<AnimatorControllerLibrary>(); }

}  // namespace bh
