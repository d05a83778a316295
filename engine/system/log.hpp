#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Severity of one diagnostic line.
enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Short upper-case name of a level ("DEBUG", "INFO", "WARN", "ERROR").
std::string_view LogLevelName(LogLevel level);

// Receives every line at or above the minimum level. Called with the sink lock held: a sink must
// not log itself.
using LogSink = std::function<void(LogLevel level, std::string_view line)>;

// The engine's diagnostic log. Lines go to stderr as "[LEVEL] text" unless a sink is installed.
// Safe to call from any thread; lines are never interleaved.
//
// Never put secrets in the log: no passwords, device ids used as keys, auth codes, cipher keys or
// save contents. Log that a thing failed and why, not the secret it carried.
void Log(LogLevel level, std::string_view line);
inline void LogDebug(std::string_view line) {
    Log(LogLevel::Debug, line);
}
inline void LogInfo(std::string_view line) {
    Log(LogLevel::Info, line);
}
inline void LogWarning(std::string_view line) {
    Log(LogLevel::Warning, line);
}
inline void LogError(std::string_view line) {
    Log(LogLevel::Error, line);
}

// Lines below this level are dropped (default Info; PALLAMORE_LOG_LEVEL=debug|info|warn|error in
// the environment sets the start value).
void SetMinLogLevel(LogLevel level);
LogLevel MinLogLevel();

// Replaces the sink; an empty function restores the stderr sink. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// One captured line.
struct LogRecord {
    LogLevel level;
    std::string line;
};

// Test helper: while alive, every line (all levels, Debug included) is kept here instead of going
// to stderr. Restores the previous sink and level when destroyed. Not nestable across threads.
class ScopedLogCapture {
  public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    // A copy of the lines captured so far.
    std::vector<LogRecord> Records() const;
    // True when some captured line at `level` or above contains `text`.
    bool Contains(std::string_view text, LogLevel level = LogLevel::Debug) const;
    void Clear();

  private:
    mutable std::mutex mMutex;
    std::vector<LogRecord> mRecords;
    LogSink mPrevious;
    LogLevel mPreviousLevel;
};

}  // namespace engine
