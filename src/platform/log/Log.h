#pragma once
// The game's log stream: information, warnings and errors, written to the console and delivered
// to subscribers. Colour mark-up inside texts ("<color=green>...</color>") is kept as text.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace bh {

class Object;

enum class LogType { Debug = 0, Info = 1, Warning = 2, Error = 3, Exception = 4 };

const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type = LogType::Info;
  std::string message;
  /// Where it came from: the name of the object it concerns, or a stack/context text.
  std::string context;
  double time = 0.0;
};

class Log {
 public:
  using Listener = std::function<void(const LogEntry&)>;
  using SubscriptionId = uint64_t;

  void Write(LogType type, std::string message, std::string context = {});
  void Info(std::string message, std::string context = {}) {
    Write(LogType::Info, std::move(message), std::move(context));
  }
  void Warning(std::string message, std::string context = {}) {
    Write(LogType::Warning, std::move(message), std::move(context));
  }
  void Error(std::string message, std::string context = {}) {
    Write(LogType::Error, std::move(message), std::move(context));
  }
  /// Debug lines are written only when the caller's showDebugs switch is on.
  void Debug(bool showDebugs, std::string message, std::string context = {}) {
    if (showDebugs) Write(LogType::Debug, std::move(message), std::move(context));
  }

  SubscriptionId Subscribe(Listener listener);
  void Unsubscribe(SubscriptionId id);

  /// Lowest type written to the console (default Info); subscribers get everything.
  void SetConsoleLevel(LogType minimum) { consoleLevel_ = minimum; }
  void SetConsoleEnabled(bool enabled) { consoleEnabled_ = enabled; }
  /// Game time stamped on entries.
  void SetClock(const double* time) { time_ = time; }

  int WarningCount() const { return warnings_; }
  int ErrorCount() const { return errors_; }

 private:
  struct Subscriber {
    SubscriptionId id;
    Listener listener;
  };
  std::vector<Subscriber> subscribers_;
  SubscriptionId nextId_ = 1;
  LogType consoleLevel_ = LogType::Info;
  bool consoleEnabled_ = true;
  bool delivering_ = false;
  const double* time_ = nullptr;
  int warnings_ = 0;
  int errors_ = 0;
};

/// Shorthands that write to the log of the game running on this thread.
void LogInfo(std::string message);
void LogWarning(std::string message);
void LogError(std::string message);
void LogDebug(bool showDebugs, std::string message);

}  // namespace bh
