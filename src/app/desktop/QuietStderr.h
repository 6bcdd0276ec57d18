#pragma once
// Keeps what system libraries write to the console while a window, its GL context or the sound
// device start (audio back ends probed one after another, ALSA's complaints about missing cards)
// off the player's console. Everything written to stderr between construction and destruction
// goes to a scratch file instead, and is passed on at the end when 'passOn' is set (--verbose).
// Only for start-up steps on the main thread, while no other thread writes to the console.
namespace bh {

class QuietStderr {
 public:
  explicit QuietStderr(bool passOn);
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
  int scratch_ = -1;
  bool passOn_ = false;
};

}  // namespace bh
