/*
 * Forks an Xvfb child, blocks until it reports its display number through a pipe, and terminates
 * it on destruction; Run() needs Ok() to be true.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace bh::test {

bool VirtualDisplay::Available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(fds[0]);
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
    }
    // The descriptor stays open across exec, so Xvfb inherits it under this number.
    const std::string fd = std::to_string(fds[1]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid_ < 0) {
    ::close(fds[0]);
    return;
  }
  // Xvfb writes the display number and a newline once it accepts connections.
  std::string text;
  // With the parent's write end closed, an early Xvfb exit gives end-of-file here instead of a
  // hang.
  char c = 0;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') text.push_back(c);
  ::close(fds[0]);
  // No output, as after a failed exec, leaves display_ at -1.
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) display_ = std::stoi(text);
}

VirtualDisplay::~VirtualDisplay() {
  // After a failed pipe or fork pid_ is -1, and kill(-1) would signal every process it may.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

int VirtualDisplay::Run(const std::string& command) const {
  const std::string cmd = "DISPLAY=" + Name() + " " + command;
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bh::test
