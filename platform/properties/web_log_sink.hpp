#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace pallamore {

// One analytics event: its id and its text pairs in the order they were added.
struct WebLogEvent {
    std::string eventId;
    std::vector<std::pair<std::string, std::string>> pairs;

    bool operator==(const WebLogEvent&) const = default;
};

// Where the desktop build's analytics events go (the phone build hands them to the native plugin).
class WebLogSink {
  public:
    virtual ~WebLogSink() = default;
    virtual void Write(const WebLogEvent& event) = 0;
};

// The analytics file: one JSON object per line,
//   {"time":"2026-12-25 10:00:00","event":"levelup_restaurant","args":{"key":"value",...}}
// with the pairs in order. When a line would grow the file beyond `maxBytes`, the file is first
// rotated to "<file>.1" (replacing an older rotation), so at most about twice `maxBytes` is kept.
class JsonLinesWebLogFile final : public WebLogSink {
  public:
    static constexpr const char* kFileName = "analytics.jsonl";

    JsonLinesWebLogFile(std::filesystem::path path, std::uintmax_t maxBytes);
    void Write(const WebLogEvent& event) override;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path RotatedPath() const;

    // The line written for an event at the given local time text (no trailing newline).
    static std::string FormatLine(const WebLogEvent& event, const std::string& timeText);
    // Reads back the events of a file and its rotation, oldest first; unreadable lines are skipped.
    static std::vector<WebLogEvent> ReadAll(const std::filesystem::path& path);

  private:
    std::filesystem::path mPath;
    std::uintmax_t mMaxBytes;
    std::mutex mMutex;
};

// Keeps events in memory (tests).
class MemoryWebLogSink final : public WebLogSink {
  public:
    void Write(const WebLogEvent& event) override;
    std::vector<WebLogEvent> Events() const;
    void Clear();

  private:
    mutable std::mutex mMutex;
    std::vector<WebLogEvent> mEvents;
};

// The sink the desktop web log writes to: the one set, else the analytics file in the data
// folder (opened on first use, bounded by PlatformSettings::analyticsMaxBytes).
WebLogSink& CurrentWebLogSink();
// Replaces the sink (nullptr restores the default file). Returns the previous one set.
std::shared_ptr<WebLogSink> SetWebLogSink(std::shared_ptr<WebLogSink> sink);

// Test helper: collects every desktop analytics event while alive, then restores the sink.
class ScopedWebLogCapture {
  public:
    ScopedWebLogCapture();
    ~ScopedWebLogCapture();
    ScopedWebLogCapture(const ScopedWebLogCapture&) = delete;
    ScopedWebLogCapture& operator=(const ScopedWebLogCapture&) = delete;

    std::vector<WebLogEvent> Events() const { return mSink->Events(); }
    void Clear() { mSink->Clear(); }

  private:
    std::shared_ptr<MemoryWebLogSink> mSink;
    std::shared_ptr<WebLogSink> mPrevious;
};

}  // namespace pallamore
