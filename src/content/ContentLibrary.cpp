/*
 * Scans a content folder once and then answers lookups by name from memory. Open walks one folder
 * per kind and maps the stem of each .json file to its path; Find and Names read only that map, so
 * they find nothing before Open and do not see files added after it. ReadTextFile is separate from
 * the index and loads the text of a path, such as one that Find returned.
 */
#include "content/ContentLibrary.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bh {

namespace fs = std::filesystem;

#ifndef BRASSHOLD_CONTENT_DIR
#define BRASSHOLD_CONTENT_DIR "content"
#endif

std::string ContentLibrary::DefaultRoot() { return BRASSHOLD_CONTENT_DIR; }

const char* ContentLibrary::FolderOf(ContentKind kind) {
  switch (kind) {
    case ContentKind::Scene:
      return "scenes";
    case ContentKind::Prefab:
      return "prefabs";
    case ContentKind::Animator:
      return "animators";
    case ContentKind::Settings:
      return "settings";
    case ContentKind::Catalogue:
      return "catalogues";
    case ContentKind::Animation:
      return "animations";
  }
  return "";
}

bool ContentLibrary::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // Dots and slashes fail, so "../x" is not a name; the ranges are ASCII, so accented letters
    // fail too.
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool ContentLibrary::Open(const std::string& root, ContentError* error) {
  root_ = root;
  // Cleared before the folder is checked, so a failed Open leaves no entries of an earlier root.
  items_.clear();
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    if (error) *error = {root, "", "content folder not found"};
    return false;
  }
  for (ContentKind kind : {ContentKind::Scene, ContentKind::Prefab, ContentKind::Animator, ContentKind::Settings,
                           ContentKind::Catalogue, ContentKind::Animation}) {
    fs::path dir = fs::path(root) / FolderOf(kind);
    // A kind whose folder is absent just has no items.
    if (!fs::is_directory(dir, ec)) continue;
    for (auto& entry : fs::directory_iterator(dir, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      // stem() drops only the last extension: "a.b.json" gives "a.b", whose dot makes Open fail.
      std::string name = entry.path().stem().string();
      if (!IsValidName(name)) {
        if (error)
          *error = {entry.path().string(), "",
                    "file name is not a valid content name (letters, digits, spaces, '_', '-')"};
        return false;
      }
      items_[kind][name] = entry.path().string();
    }
  }
  return true;
}

std::optional<std::string> ContentLibrary::Find(ContentKind kind, std::string_view name) const {
  auto k = items_.find(kind);
  if (k == items_.end()) return std::nullopt;
  auto it = k->second.find(name);
  if (it == k->second.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> ContentLibrary::Names(ContentKind kind) const {
  std::vector<std::string> out;
  auto k = items_.find(kind);
  // The map is ordered, so the names come out sorted whatever order the disk gave.
  if (k != items_.end())
    for (auto& [name, path] : k->second) out.push_back(name);
  return out;
}

bool ReadTextFile(const std::string& path, std::string& out, ContentError* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = {path, "", "cannot be read"};
    return false;
  }
  std::ostringstream ss;
  // An empty file gives an empty string and still counts as read.
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

}  // namespace bh
