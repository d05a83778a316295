/*
 * Writes analytics events as JSON lines to a size-bounded file, or to whatever sink has been set
 * in its place. CurrentWebLogSink picks the target under a global lock: the set sink first, else a
 * file object cached for the current data folder. The file and memory sinks then guard their own
 * data with their own mutex. ScopedWebLogCapture swaps in a memory sink and puts the former one
 * back when it ends.
 */
#include "platform/properties/web_log_sink.hpp"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/system/clock.hpp"
#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

JsonLinesWebLogFile::JsonLinesWebLogFile(std::filesystem::path path, std::uintmax_t maxBytes)
    : mPath(std::move(path)), mMaxBytes(maxBytes) {}

std::filesystem::path JsonLinesWebLogFile::RotatedPath() const {
    std::filesystem::path rotated = mPath;
    rotated += ".1";
    return rotated;
}

std::string JsonLinesWebLogFile::FormatLine(const WebLogEvent& event, const std::string& timeText) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["time"] = timeText;
    line["event"] = event.eventId;
    nlohmann::ordered_json args = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.pairs) {
        args[key] = value;
    }
    line["args"] = std::move(args);
    // Invalid UTF-8 in a value is replaced rather than failing the whole line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonLinesWebLogFile::Write(const WebLogEvent& event) {
    const std::string line = FormatLine(event, engine::DefaultClock().Now().ToText()) + "\n";
    // One lock covers the size check, the rotation and the append, so two writers on this object
    // cannot both rotate and overwrite the fresh rotation.
    std::lock_guard lock(mMutex);
    std::error_code ec;
    const std::uintmax_t size =
        std::filesystem::exists(mPath, ec) ? std::filesystem::file_size(mPath, ec) : 0;
    // With a limit of 1000, a 950-byte file and a 60-byte line make 1010, so the file is moved
    // first. An empty file is not rotated, so a line longer than the limit is still written; a
    // failed size query also skips the rotation.
    if (!ec && size > 0 && size + line.size() > mMaxBytes) {
        const pallamore::Status moved = engine::MoveFile(mPath, RotatedPath());
        if (!moved) {
            engine::LogWarning("analytics log rotation failed: " + moved.Error());
        }
    }
    std::ofstream out(mPath, std::ios::binary | std::ios::app);
    out << line;
    if (!out) {
        engine::LogWarning("analytics log: cannot write " + mPath.string());
    }
}

std::vector<WebLogEvent> JsonLinesWebLogFile::ReadAll(const std::filesystem::path& path) {
    std::vector<WebLogEvent> events;
    std::filesystem::path rotated = path;
    rotated += ".1";
    // The rotated file holds the older lines, so it goes first; a missing file simply yields no
    // lines.
    for (const auto& file : {rotated, path}) {
        std::ifstream in(file, std::ios::binary);
        std::string text;
        while (std::getline(in, text)) {
            // With exceptions off, a broken line parses to a discarded value, which fails the
            // is_object test.
            const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
            if (!json.is_object() || !json.contains("event") || !json["event"].is_string() ||
                !json.contains("args") || !json["args"].is_object()) {
                continue;
            }
            WebLogEvent event;
            event.eventId = json["event"].get<std::string>();
            for (const auto& [key, value] : json["args"].items()) {
                event.pairs.emplace_back(
                    key, value.is_string() ? value.get<std::string>() : value.dump());
            }
            events.push_back(std::move(event));
        }
    }
    return events;
}

void MemoryWebLogSink::Write(const WebLogEvent& event) {
    std::lock_guard lock(mMutex);
    mEvents.push_back(event);
}

std::vector<WebLogEvent> MemoryWebLogSink::Events() const {
    std::lock_guard lock(mMutex);
    return mEvents;
}

void MemoryWebLogSink::Clear() {
    std::lock_guard lock(mMutex);
    mEvents.clear();
}

namespace {

std::mutex gSinkMutex;
std::shared_ptr<WebLogSink> gSink;           // set by SetWebLogSink
std::shared_ptr<JsonLinesWebLogFile> gFile;  // the default file, per data folder

}  // namespace

WebLogSink& CurrentWebLogSink() {
    std::lock_guard lock(gSinkMutex);
    if (gSink) {
        return *gSink;
    }
    const std::filesystem::path path = engine::DataFolder() / JsonLinesWebLogFile::kFileName;
    // A changed data folder gets a new file object. The size limit is read only at that moment, so
    // a later change to it does not reach an existing object.
    if (!gFile || gFile->Path() != path) {
        gFile =
            std::make_shared<JsonLinesWebLogFile>(path, PlatformSettings::Get().analyticsMaxBytes);
    }
    return *gFile;
}

std::shared_ptr<WebLogSink> SetWebLogSink(std::shared_ptr<WebLogSink> sink) {
    std::lock_guard lock(gSinkMutex);
    std::shared_ptr<WebLogSink> previous = std::move(gSink);
    gSink = std::move(sink);
    return previous;
}

ScopedWebLogCapture::ScopedWebLogCapture()
    : mSink(std::make_shared<MemoryWebLogSink>()), mPrevious(SetWebLogSink(mSink)) {}

ScopedWebLogCapture::~ScopedWebLogCapture() {
    // Nested captures must end in reverse order, or a former sink comes back too early. A null
    // mPrevious brings back the default file.
    SetWebLogSink(mPrevious);
}

}  // namespace pallamore
