/*
 * Sends each message to stderr and to every registered sink, all under one mutex. The static calls
 * share a single LogState, made on first use. Only the stderr sink filters by level; the added
 * sinks are handed every message. LogCapture registers a sink of its own for its lifetime and
 * reads the lines back under that sink's separate mutex, because its readers do not hold the
 * log's.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace engine {
namespace {

class StderrSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view message) override {
    if (level < minimum) return;
    // A string_view need not end in NUL, so both parts are printed with an explicit length.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()),
                 LogLevelName(level).data(), static_cast<int>(message.size()), message.data());
  }
  LogLevel minimum = LogLevel::Info;
};

class FileSink : public LogSink {
 public:
  explicit FileSink(const std::string& path) : out_(path, std::ios::app) {}
  void Write(LogLevel level, std::string_view message) override {
    // A file that could not be opened drops its messages silently; AddFileSink still returns a
    // sink for it.
    if (!out_) return;
    out_ << '[' << LogLevelName(level) << "] " << message << '\n';
    out_.flush();
  }

 private:
  std::ofstream out_;
};

struct LogState {
  std::mutex mutex;
  StderrSink stderrSink;
  std::vector<std::unique_ptr<LogSink>> sinks;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

// The lock is held while the sinks run and is not recursive, so a sink must not log from its own
// Write.
void Log::Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrSink.Write(level, message);
  for (auto& sink : s.sinks) sink->Write(level, message);
}

// The returned pointer survives growth of the vector, because the sink itself lives on the heap.
// RemoveSink destroys the sink and ends the pointer's life.
LogSink* Log::AddSink(std::unique_ptr<LogSink> sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.sinks.push_back(std::move(sink));
  return s.sinks.back().get();
}

void Log::RemoveSink(LogSink* sink) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.sinks, [sink](const auto& p) { return p.get() == sink; });
}

void Log::SetStderrLevel(LogLevel level) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.stderrSink.minimum = level;
}

LogSink* Log::AddFileSink(const std::string& path) { return AddSink(std::make_unique<FileSink>(path)); }

class LogCapture::Sink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view message) override {
    std::lock_guard lock(mutex);
    lines.push_back({level, std::string(message)});
  }
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

LogCapture::LogCapture() {
  auto sink = std::make_unique<Sink>();
  sink_ = sink.get();
  Log::AddSink(std::move(sink));
}

LogCapture::~LogCapture() { Log::RemoveSink(sink_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

bool LogCapture::Contains(std::string_view text, LogLevel level) const {
  std::lock_guard lock(sink_->mutex);
  // Matches lines at `level` or above it in the enum's order; an empty text matches any such line.
  return std::any_of(sink_->lines.begin(), sink_->lines.end(), [&](const Line& l) {
    return l.level >= level && l.message.find(text) != std::string::npos;
  });
}

void LogCapture::Clear() {
  std::lock_guard lock(sink_->mutex);
  sink_->lines.clear();
}

}  // namespace engine
