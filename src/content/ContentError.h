#pragma once
// A content problem: which file, where inside it (a path such as "levels[2].Patches[0].playerPosition")
// and what was expected.
#include <string>

namespace bh {

struct ContentError {
  std::string file;
  std::string path;
  std::string message;

  bool Empty() const { return message.empty(); }
  std::string ToString() const {
    std::string s = file.empty() ? std::string("<content>") : file;
    if (!path.empty()) s += ": " + path;
    return s + ": " + message;
  }
};

}  // namespace bh
