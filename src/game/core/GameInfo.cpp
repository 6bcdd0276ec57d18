/*
 * Supplies the name and version as fixed string literals.
 */
#include "game/core/GameInfo.h"

namespace bh::GameInfo {

const char* Name() { return "Brasshold"; }
const char* Version() { return "0.1.0"; }

}  // namespace bh::GameInfo
