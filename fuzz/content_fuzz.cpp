// Feeds arbitrary bytes to the content loader as one authored file of a copy of the shipped
// content folder. The first byte picks the kind of file; the rest is its text. The file then goes
// through the real path: the content is installed into a fresh game, a scene or prefab is loaded
// (a prefab is also spawned) and one frame runs, so components woken from bad fields run too.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "content/ContentRuntime.h"
#include "game/GameComponents.h"
#include "platform/core/Game.h"

namespace {

namespace fs = std::filesystem;

enum class Target { Scene, Prefab, Animator, Layers, BuildList, Animation };

struct FileKind {
  Target target;
  const char* relativePath;
  // What the file holds while another kind is fuzzed: controllers and clips are all loaded when
  // the content is installed, so theirs must be valid for the other kinds to get any further.
  const char* placeholder;
};

// The first input byte, modulo the count, chooses one of these.
constexpr FileKind kKinds[] = {
    {Target::Scene, "scenes/Fuzzed.json", ""},
    {Target::Prefab, "prefabs/Fuzzed.json", ""},
    {Target::Animator, "animators/Fuzzed.json", R"({"layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})"},
    {Target::Layers, "settings/layers.json", ""},
    {Target::BuildList, "settings/build.json", ""},
    {Target::Animation, "animations/Fuzzed.json", R"({"length": 1})"},
};

fs::path contentRoot;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void LoadThrough(const FileKind& kind) {
  bh::GameOptions options;
  options.consoleLog = false;
  bh::Game game(std::move(options));
  bh::RuntimeOptions runtime;
  runtime.contentRoot = contentRoot.string();
  runtime.registerGameComponents = bh::RegisterGameComponents;
  bh::ContentError error;
  if (!bh::InstallContent(game, runtime, &error)) return;
  bh::ContentRuntime& content = *bh::Content(game);
  if (kind.target == Target::Scene) {
    bh::Scene& scene = game.CreateScene("Fuzzed");
    if (!content.loader->LoadScene("Fuzzed", scene, &error)) return;
  } else if (kind.target == Target::Prefab) {
    if (!content.loader->Prefab("Fuzzed", &error)) return;
    content.loader->Spawn("Fuzzed", {}, {});
  }
  game.Frame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  contentRoot = fs::temp_directory_path() / ("brasshold-content-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(contentRoot);
  fs::copy(BRASSHOLD_CONTENT_DIR, contentRoot, fs::copy_options::recursive);
  // Placeholders, so the content index lists the fuzzed scene, prefab, animator and clip by name.
  for (const FileKind& kind : kKinds) {
    const std::string_view text = kind.placeholder;
    if (!fs::exists(contentRoot / kind.relativePath))
      WriteAll(contentRoot / kind.relativePath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const FileKind& kind = kKinds[data[0] % std::size(kKinds)];
  const fs::path file = contentRoot / kind.relativePath;
  const std::string original = ReadAll(file);
  WriteAll(file, data + 1, size - 1);
  LoadThrough(kind);
  WriteAll(file, reinterpret_cast<const uint8_t*>(original.data()), original.size());
  return 0;
}
