/*
 * Starts a child under ptrace and steps it from system call to system call, so that it can be
 * killed right after a chosen file write. Start forks and leaves the child stopped; RunUntil then
 * resumes it, notes each thread's call on entry and asks the caller's callback on return. pid_
 * ties the methods together: it is positive while there is a child to kill or reap, and goes back
 * to -1 once its end has been collected. The destructor uses it to clean up a child that a test
 * left behind.
 */
#include "support/TracedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace bh::test {
namespace {

// What a thread was doing when it entered its current system call; kept until the call returns.
struct PendingCall {
  bool fileWrite = false;
  bool sync = false;
  std::string path;
};

// A sync counts as a file write too, and *sync tells the two apart. It is set on every path, also
// when the result is false.
bool IsWriteCall(long nr, bool* sync) {
  *sync = nr == SYS_fsync || nr == SYS_fdatasync;
  return nr == SYS_write || nr == SYS_pwrite64 || nr == SYS_writev || nr == SYS_pwritev || nr == SYS_pwritev2 ||
         nr == SYS_ftruncate || *sync;
}

// Reads the link that /proc keeps for the open descriptor; empty when that fails. readlink adds no
// terminating zero, so the string is built from the returned length.
std::string PathOfDescriptor(pid_t pid, long fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char buffer[4096];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof(buffer));
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

TracedProcess::~TracedProcess() {
  // This guard matters: kill with -1 would signal every process the user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  Reap();
}

bool TracedProcess::Start(const std::vector<std::string>& argv, std::string* error) {
  // Everything the child needs is made before fork: after it only async-signal-safe calls run.
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  // The pointers lead into the strings of 'args', which must stay unchanged until execv. execv
  // also needs the null entry at the end.
  for (std::string& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  // The child asks to be traced, then stops itself, which gives the parent time to set its options
  // before execv. The codes 126 and 127 mark a refused trace and a failed execv.
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(126);
    ::raise(SIGSTOP);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  pid_ = pid;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    if (error) *error = "the child did not stop for tracing (ptrace refused here?)";
    Reap();
    return false;
  }
  // TRACESYSGOOD marks system call stops with an extra bit, TRACECLONE brings new threads under
  // tracing, TRACEEXEC reports execv as an event instead of a plain SIGTRAP, and EXITKILL ends the
  // child if the tracer dies.
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, options) != 0) {
    if (error) *error = std::string("ptrace options: ") + std::strerror(errno);
    ::kill(pid, SIGKILL);
    Reap();
    return false;
  }
  return true;
}

TracedProcess::End TracedProcess::RunUntil(const std::function<bool(const FileWrite&)>& killHere) {
  if (pid_ <= 0) return End::Failed;
  // Kept per thread, because another thread's stops can come between the entry and the return of
  // one call.
  std::map<pid_t, PendingCall> pending;
  if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, nullptr) != 0) return End::Failed;
  for (;;) {
    int status = 0;
    // -1 with __WALL waits for whichever thread stops next, including those made with clone.
    const pid_t tid = ::waitpid(-1, &status, __WALL);
    if (tid < 0) return End::Failed;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid != pid_) continue;  // one thread ended; the process goes on
      pid_ = -1;
      return WIFEXITED(status) ? End::Exited : End::Signalled;
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    int deliver = 0;
    // SIGTRAP with the extra bit from TRACESYSGOOD: 5 | 0x80 = 133. A real SIGTRAP is 5 and does
    // not match.
    if (signal == (SIGTRAP | 0x80)) {
      __ptrace_syscall_info info{};
      if (::ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof(info), &info) > 0) {
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
          PendingCall call;
          call.fileWrite = IsWriteCall(static_cast<long>(info.entry.nr), &call.sync);
          // In all the calls listed, the first argument is the descriptor. Its path is looked up
          // on entry, since another thread could close or reuse the number before the call
          // returns.
          if (call.fileWrite) call.path = PathOfDescriptor(pid_, static_cast<long>(info.entry.args[0]));
          pending[tid] = std::move(call);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
          // If the entry was not seen, this yields a default PendingCall, which is not a file
          // write and is passed over.
          PendingCall call = std::move(pending[tid]);
          pending.erase(tid);
          if (call.fileWrite && !call.path.empty() && killHere({call.path, call.sync})) {
            ::kill(pid_, SIGKILL);
            // The child counts as killed by us only if it really died of a signal; any other
            // outcome is Failed.
            return Reap() == End::Signalled ? End::KilledByUs : End::Failed;
          }
        }
      }
    } else if (status >> 16 == 0 && signal != SIGSTOP && signal != SIGTRAP) {
      deliver = signal;  // the child's own signals go through; stops made by tracing do not
    }
    ::ptrace(PTRACE_SYSCALL, tid, nullptr, deliver);
  }
}

// Collects stops and thread exits until the main process has ended, then clears pid_. It resumes
// nothing, so a stopped child must have been sent SIGKILL first or the wait would not finish.
TracedProcess::End TracedProcess::Reap() {
  for (;;) {
    int status = 0;
    const pid_t tid = ::waitpid(-1, &status, __WALL);
    if (tid < 0) {
      pid_ = -1;
      return End::Failed;
    }
    if (tid == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) {
      pid_ = -1;
      return WIFEXITED(status) ? End::Exited : End::Signalled;
    }
  }
}

}  // namespace bh::test
