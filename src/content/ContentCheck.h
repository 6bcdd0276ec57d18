#pragma once
// Validates a whole content folder: settings, animator controllers, every scene and every prefab.
#include <vector>

#include "content/ContentError.h"
#include "content/ContentRuntime.h"

namespace bh {

/// Every problem found, one per bad file (a file stops at its first error); empty when all is well.
std::vector<ContentError> CheckContent(const RuntimeOptions& options, int* filesChecked = nullptr);

}  // namespace bh
