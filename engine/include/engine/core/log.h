#pragma once
// The engine's log: levelled messages sent to every attached sink.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

/// "debug", "info", "warning", "error".
std::string_view LogLevelName(LogLevel level);

/// One destination for log lines.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view message) = 0;
};

/// Process-wide log. Starts with a stderr sink that shows Info and above.
class Log {
 public:
  static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  /// Adds a sink; returns it so that it can be removed again.
  static LogSink* AddSink(std::unique_ptr<LogSink> sink);
  static void RemoveSink(LogSink* sink);
  /// Lowest level that the stderr sink prints (Info by default).
  static void SetStderrLevel(LogLevel level);
  /// Appends every line to `path` (for `log.txt` in the data folder).
  static LogSink* AddFileSink(const std::string& path);
};

/// Collects log lines while it lives; for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string message;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  /// True when some line of at least `level` contains `text`.
  bool Contains(std::string_view text, LogLevel level = LogLevel::Debug) const;
  void Clear();

 private:
  class Sink;
  Sink* sink_;
};

}  // namespace engine
