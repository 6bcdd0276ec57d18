#pragma once
// The game's name and version, shown by --version and in the window title.

namespace bh::GameInfo {

const char* Name();
const char* Version();

}  // namespace bh::GameInfo
