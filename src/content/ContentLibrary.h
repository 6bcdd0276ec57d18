#pragma once
// The index of a content folder: which scenes, prefabs, animator controllers, animation clips and
// settings exist, by name. Names coming from the save or the configuration select among these; they
// never become file paths themselves.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentError.h"

namespace bh {

enum class ContentKind { Scene, Prefab, Animator, Settings, Catalogue, Animation };

class ContentLibrary {
 public:
  /// The content folder shipped with the game.
  static std::string DefaultRoot();
  /// Indexes 'root' (folders scenes/, prefabs/, animators/, settings/, catalogues/, animations/ of
  /// *.json files).
  bool Open(const std::string& root, ContentError* error);

  const std::string& Root() const { return root_; }
  /// Path of the named item, or nothing for a name that is not in the index.
  std::optional<std::string> Find(ContentKind kind, std::string_view name) const;
  std::vector<std::string> Names(ContentKind kind) const;
  /// A content name: letters, digits, spaces, '_' and '-', not empty, at most 64 characters.
  static bool IsValidName(std::string_view name);
  static const char* FolderOf(ContentKind kind);

 private:
  std::string root_;
  std::map<ContentKind, std::map<std::string, std::string, std::less<>>> items_;
};

/// Reads a whole file; false with an error naming it when it cannot be read.
bool ReadTextFile(const std::string& path, std::string& out, ContentError* error);

}  // namespace bh
