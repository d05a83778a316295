/*
 * Sends diagnostic lines through one process-wide state that holds a mutex, an optional sink and a
 * minimum level. Log drops a line below the minimum, then gives it to the sink or, with none
 * installed, prints it to stderr. ScopedLogCapture uses the same public calls: its sink appends to
 * its own list, and its destructor puts the earlier sink and level back.
 */
#include "engine/system/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

// The match is exact and case-sensitive, so "DEBUG" or any other unknown text gives Info.
LogLevel LevelFromEnvironment() {
    const char* value = std::getenv("PALLAMORE_LOG_LEVEL");
    if (value == nullptr) {
        return LogLevel::Info;
    }
    const std::string text(value);
    if (text == "debug") {
        return LogLevel::Debug;
    }
    if (text == "warn" || text == "warning") {
        return LogLevel::Warning;
    }
    if (text == "error") {
        return LogLevel::Error;
    }
    return LogLevel::Info;
}

struct LogState {
    std::mutex mutex;
    LogSink sink;
    LogLevel minLevel = LevelFromEnvironment();
};

// Built on first use, so logging works even from another file's static initialiser. The
// environment is read at that moment only.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "DEBUG";
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARN";
        case LogLevel::Error:
            return "ERROR";
    }
    return "?";
}

void Log(LogLevel level, std::string_view line) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (level < state.minLevel) {
        return;
    }
    if (state.sink) {
        state.sink(level, line);
        return;
    }
    const std::string_view name = LogLevelName(level);
    // A string_view need not end in a zero byte, so the precision arguments pass each length.
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                 static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

void SetMinLogLevel(LogLevel level) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.minLevel = level;
}

LogLevel MinLogLevel() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return state.minLevel;
}

LogSink SetLogSink(LogSink sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    LogSink previous = std::move(state.sink);
    state.sink = std::move(sink);
    return previous;
}

ScopedLogCapture::ScopedLogCapture() : mPreviousLevel(MinLogLevel()) {
    mPrevious = SetLogSink([this](LogLevel level, std::string_view line) {
        std::lock_guard lock(mMutex);
        mRecords.push_back(LogRecord{level, std::string(line)});
    });
    SetMinLogLevel(LogLevel::Debug);
}

ScopedLogCapture::~ScopedLogCapture() {
    // The sink captures this. SetLogSink waits for the log mutex, so once it returns no Log call
    // is still inside the lambda and the members can be destroyed.
    SetLogSink(std::move(mPrevious));
    SetMinLogLevel(mPreviousLevel);
}

std::vector<LogRecord> ScopedLogCapture::Records() const {
    std::lock_guard lock(mMutex);
    return mRecords;
}

bool ScopedLogCapture::Contains(std::string_view text, LogLevel level) const {
    std::lock_guard lock(mMutex);
    for (const LogRecord& record : mRecords) {
        if (record.level >= level && record.line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void ScopedLogCapture::Clear() {
    std::lock_guard lock(mMutex);
    mRecords.clear();
}

}  // namespace engine
