/*
 * Copies the registered component names into a sorted list.
 */
#include "content/ComponentRegistry.h"

#include <algorithm>

namespace bh {

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (auto& [name, e] : entries_) names.push_back(name);
  // The hash map's order is unspecified, so sort for repeatable output.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace bh
