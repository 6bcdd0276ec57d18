/*
 * Prints log messages to stderr, hands them to subscribed listeners and counts warnings and
 * errors. The free functions at the end write to the current game's log, or straight to stderr
 * when there is no current game.
 */
#include "platform/log/Log.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Game.h"

namespace bh {

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Debug:
      return "debug";
    case LogType::Info:
      return "info";
    case LogType::Warning:
      return "warning";
    case LogType::Error:
      return "error";
    case LogType::Exception:
      return "exception";
  }
  return "?";
}

void Log::Write(LogType type, std::string message, std::string context) {
  if (type == LogType::Warning) ++warnings_;
  // Relies on the order of LogType: whatever ranks at or above Error counts, and the console level
  // below compares the same way.
  if (type >= LogType::Error) ++errors_;
  LogEntry entry{type, std::move(message), std::move(context), time_ ? *time_ : 0.0};
  if (consoleEnabled_ && type >= consoleLevel_) {
    if (entry.context.empty())
      std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), entry.message.c_str());
    else
      std::fprintf(stderr, "[%s] %s (%s)\n", LogTypeName(type), entry.message.c_str(), entry.context.c_str());
  }
  // A listener that logs must not recurse into itself.
  if (delivering_) return;
  // A message logged by a listener during delivery is still counted and printed, but reaches no
  // listener.
  delivering_ = true;
  for (size_t i = 0; i < subscribers_.size(); ++i) {
    // A listener may subscribe another one, which can move the list's storage; the copy keeps the
    // running function intact.
    Listener copy = subscribers_[i].listener;
    copy(entry);
  }
  delivering_ = false;
}

Log::SubscriptionId Log::Subscribe(Listener listener) {
  SubscriptionId id = nextId_++;
  subscribers_.push_back({id, std::move(listener)});
  return id;
}

void Log::Unsubscribe(SubscriptionId id) {
  // An id that is not in the list removes nothing.
  subscribers_.erase(
      std::remove_if(subscribers_.begin(), subscribers_.end(), [id](const Subscriber& s) { return s.id == id; }),
      subscribers_.end());
}

static Log* CurrentLog() {
  Game* g = Game::TryCurrent();
  return g ? &g->GetLog() : nullptr;
}

static void WriteCurrent(LogType type, std::string message) {
  if (Log* log = CurrentLog())
    log->Write(type, std::move(message));
  else
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), message.c_str());
}

void LogInfo(std::string message) { WriteCurrent(LogType::Info, std::move(message)); }
void LogWarning(std::string message) { WriteCurrent(LogType::Warning, std::move(message)); }
void LogError(std::string message) { WriteCurrent(LogType::Error, std::move(message)); }
void LogDebug(bool showDebugs, std::string message) {
  // The flag drops the message before it reaches any log, so it is not delivered to listeners
  // either.
  if (showDebugs) WriteCurrent(LogType::Debug, std::move(message));
}

}  // namespace bh
