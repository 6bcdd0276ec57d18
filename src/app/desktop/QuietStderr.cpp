/*
 * Points descriptor 2 at an unlinked temporary file, then back again on destruction, so text
 * written past stdio is caught too.
 */
#include "app/desktop/QuietStderr.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bh {

QuietStderr::QuietStderr(bool passOn) : passOn_(passOn) {
  std::fflush(stderr);
  char name[] = "/tmp/brasshold-stderr-XXXXXX";
  scratch_ = ::mkstemp(name);
  if (scratch_ < 0) return;
  ::unlink(name);
  saved_ = ::dup(STDERR_FILENO);
  if (saved_ < 0 || ::dup2(scratch_, STDERR_FILENO) < 0) {
    // Both fields return to -1, so the destructor restores nothing.
    if (saved_ >= 0) ::close(saved_);
    ::close(scratch_);
    saved_ = scratch_ = -1;
  }
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  // Rewinding is needed because the writes left the shared offset at the end.
  if (passOn_ && ::lseek(scratch_, 0, SEEK_SET) == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(scratch_, buffer, sizeof(buffer))) > 0;)
      if (::write(STDERR_FILENO, buffer, static_cast<size_t>(n)) < 0) break;
  }
  ::close(scratch_);
}

}  // namespace bh
