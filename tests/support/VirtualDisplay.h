#pragma once
// A private X server (Xvfb) for tests that open the game's window. Xvfb picks a free display
// itself (-displayfd), so tests started at the same moment never race for one display number the
// way `xvfb-run -a` does.
#include <string>

#include <sys/types.h>

namespace bh::test {

class VirtualDisplay {
 public:
  /// Starts Xvfb with one 1280x720x24 screen; Ok() says whether it came up.
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ok() const { return display_ >= 0; }
  /// The DISPLAY value, e.g. ":3".
  std::string Name() const { return ":" + std::to_string(display_); }
  /// Runs a shell command with DISPLAY set to this server; returns its exit status (-1 if killed).
  int Run(const std::string& command) const;

  /// True when Xvfb is installed.
  static bool Available();

 private:
  pid_t pid_ = -1;
  int display_ = -1;
};

}  // namespace bh::test
