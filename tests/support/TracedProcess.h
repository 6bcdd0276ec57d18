#pragma once
// A child process run under ptrace, stopped at every system call of each of its threads, so a test
// can act at an exact point of the child's own progress: e.g. kill it the moment a given line has
// been written to a file, or right after its n-th write to another file. No timing is involved;
// the child makes the same calls however busy the machine is.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bh::test {

class TracedProcess {
 public:
  /// A finished call that writes to a file or makes it durable (write, pwrite, writev, fsync, ...).
  struct FileWrite {
    /// The file's path as the kernel names it (absolute, symbolic links resolved).
    std::string path;
    /// True for fsync and fdatasync.
    bool sync = false;
  };
  enum class End { KilledByUs, Exited, Signalled, Failed };

  TracedProcess() = default;
  TracedProcess(const TracedProcess&) = delete;
  TracedProcess& operator=(const TracedProcess&) = delete;
  /// Kills and reaps the child if it is still running.
  ~TracedProcess();

  /// Starts 'argv' (argv[0] is the executable's path) with its output sent to /dev/null, stopped
  /// before its first instruction. False with a reason when it cannot be started or traced.
  bool Start(const std::vector<std::string>& argv, std::string* error);
  /// Lets the child run until 'killHere' returns true for one of its finished file writes, and
  /// kills it there with SIGKILL before it runs another instruction; or until it ends by itself.
  End RunUntil(const std::function<bool(const FileWrite&)>& killHere);

 private:
  End Reap();

  pid_t pid_ = -1;
};

}  // namespace bh::test
