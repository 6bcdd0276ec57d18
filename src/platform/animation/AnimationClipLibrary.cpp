/*
 * Keeps parsed clips in a map keyed by clip name and checks a controller's clip references against
 * it. LoadText and LoadFile parse, then hand the result to Take, which either stores the clip
 * through Add or logs the errors and returns them; LoadDirectory runs LoadFile over a folder and
 * joins the errors. Add raises the generation number that AnimationSystem passes into each
 * Animator step. CheckControllerClips only reads the map, so clips have to be loaded before it
 * runs or they are reported as missing.
 */
#include "platform/animation/AnimationClipLibrary.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "platform/core/Game.h"
#include "platform/log/Log.h"

namespace bh {

bool AnimationClipLibrary::Add(AnimationClipPtr clip) {
  if (!clip || clip->name.empty()) {
    LogWarning("An animation clip must be named before it is added; refused.");
    return false;
  }
  // std::move is only a cast here, so clip->name is still readable as the key; the pointer is
  // emptied when the assignment itself runs.
  clips_[clip->name] = std::move(clip);
  ++generation_;
  return true;
}

std::vector<AnimatorControllerError> AnimationClipLibrary::Take(AnimationClipParseResult result) {
  if (result.Ok()) {
    Add(std::move(result.clip));
    return {};
  }
  for (const auto& e : result.errors) LogError(e.ToString());
  return std::move(result.errors);
}

std::vector<AnimatorControllerError> AnimationClipLibrary::LoadText(std::string_view json, std::string_view file) {
  return Take(ParseAnimationClip(json, file));
}

std::vector<AnimatorControllerError> AnimationClipLibrary::LoadFile(const std::string& path) {
  return Take(LoadAnimationClipFile(path));
}

std::vector<AnimatorControllerError> AnimationClipLibrary::LoadDirectory(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code overload reports a missing or unreadable folder as false instead of throwing,
  // so the caller gets one ordinary error entry.
  if (!fs::is_directory(folder, ec)) return {{folder, "", "not a folder"}};
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path().string());
  // Directory iteration has no specified order; sorting makes the load order and the order of the
  // errors repeatable.
  std::sort(files.begin(), files.end());
  std::vector<AnimatorControllerError> all;
  // A file that fails does not stop the loop, so the good clips of the folder are still added.
  for (const auto& f : files) {
    auto errors = LoadFile(f);
    all.insert(all.end(), errors.begin(), errors.end());
  }
  return all;
}

AnimationClipPtr AnimationClipLibrary::Find(std::string_view name) const {
  auto it = clips_.find(std::string(name));
  return it == clips_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationClipLibrary::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, c] : clips_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<AnimatorControllerError> CheckControllerClips(const AnimatorController& controller,
                                                          const AnimationClipLibrary& clips, std::string_view file) {
  std::vector<AnimatorControllerError> errors;
  auto fail = [&](std::string path, std::string message) {
    errors.push_back({std::string(file), std::move(path), std::move(message)});
  };
  auto missing = [](const std::string& clip) {
    return fmt::format("no clip '{}' in content/animations (expected the file '{}.json')", clip, clip);
  };
  for (size_t li = 0; li < controller.layers.size(); ++li) {
    const AnimatorControllerLayer& layer = controller.layers[li];
    for (size_t si = 0; si < layer.states.size(); ++si) {
      const AnimatorState& s = layer.states[si];
      const std::string spath = fmt::format("layers[{}].states[{}]", li, si);
      for (size_t mi = 0; mi < s.blend.motions.size(); ++mi)
        if (!clips.Find(s.blend.motions[mi].clip))
          fail(fmt::format("{}.blend.motions[{}].clip", spath, mi), missing(s.blend.motions[mi].clip));
      // A state without a clip of its own has only its blend motions checked, since there is no
      // clip length to hold its events against.
      if (s.clip.empty()) continue;
      const AnimationClipPtr clip = clips.Find(s.clip);
      if (!clip) {
        fail(spath + ".clip", missing(s.clip));
        continue;
      }
      // A state with an authored length does not take its length from the clip, so its events may
      // lie beyond the clip's end.
      if (s.lengthAuthored) continue;
      for (size_t ei = 0; ei < s.events.size(); ++ei)
        if (!(s.events[ei].time >= 0.0f && s.events[ei].time <= clip->length))
          fail(fmt::format("{}.events[{}].time", spath, ei),
               fmt::format("{} s is outside the clip '{}' (0 to {} s)", s.events[ei].time, s.clip, clip->length));
    }
  }
  return errors;
}

AnimationClipLibrary& AnimationClips(Game& game) { return game.State<AnimationClipLibrary>(); }

}  // namespace bh
