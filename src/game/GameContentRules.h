#pragma once
// What the game needs of its content to start from a fresh save, for the content checker: the
// build list's three scenes, the default environment with its level bridge, the tutorial level
// and the default mission's levels, and the gameplay scene's environment loader.
#include "content/ContentRuntime.h"

namespace bh {

/// Sets the game's requirements (and its component types) into checker options.
void AddGameContentRules(RuntimeOptions& options);

}  // namespace bh
