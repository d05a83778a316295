#include "platform/native/device_id.hpp"

#include <openssl/rand.h>

#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

constexpr const char* kFileName = "device_id";
constexpr std::size_t kIdLength = 32;
// The file holds 32 characters and a line break; anything far larger is damaged.
constexpr std::size_t kMaxFileBytes = 4096;

// The id as written in the file: surrounding white space dropped, letters in lower case; none
// when what is left is not 32 hex digits.
std::optional<std::string> CanonicalId(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(kSpace) - first + 1);
    if (text.size() != kIdLength) {
        return std::nullopt;
    }
    std::string id;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            id += c;
        } else if (c >= 'a' && c <= 'f') {
            id += c;
        } else if (c >= 'A' && c <= 'F') {
            id += static_cast<char>(c - 'A' + 'a');
        } else {
            return std::nullopt;
        }
    }
    return id;
}

std::string FreshId() {
    unsigned char bytes[kIdLength / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        std::random_device device;
        for (unsigned char& b : bytes) {
            b = static_cast<unsigned char>(device() & 0xffu);
        }
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string id;
    for (const unsigned char b : bytes) {
        id += kDigits[b >> 4];
        id += kDigits[b & 0x0f];
    }
    return id;
}

DeviceIdReading ReadOrCreate(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kFileName;
    const engine::ReadResult read = engine::ReadFile(path, kMaxFileBytes);
    if (read.failure == engine::ReadFailure::NoAccess) {
        std::string problem = "'";
        problem += path.string();
        problem += "' cannot be read: ";
        problem += engine::DescribeOwnerAndRights(path);
        DeviceIdReading reading{FreshId(), std::move(problem)};
        engine::LogError(
            "device id file cannot be read because of its rights; it is left as it "
            "is and this run's id is not stored");
        return reading;
    }
    if (read.bytes) {
        const std::string_view text(reinterpret_cast<const char*>(read.bytes->data()),
                                    read.bytes->size());
        if (std::optional<std::string> id = CanonicalId(text)) {
            return {*id, {}};
        }
    }
    if (read.failure != engine::ReadFailure::Missing) {
        // An earlier unreadable id file kept aside stays too (it may be the one that opens an
        // old save once mended by hand).
        const pallamore::Expected<std::filesystem::path> aside =
            engine::KeepAside(path, ".corrupt", kEarlierCorruptDeviceIds);
        engine::LogWarning(
            aside ? "device id file is unreadable; kept aside as " + aside->filename().string()
                  : "device id file is unreadable and could not be kept aside: " + aside.Error());
    }
    DeviceIdReading reading{FreshId(), {}};
    const pallamore::Status written = engine::AtomicReplaceFile(path, std::string_view(reading.id));
    if (!written) {
        // The id still serves this run; the next run makes another one, so say so clearly.
        engine::LogError("device id could not be stored in the data folder: " + written.Error());
    }
    return reading;
}

std::mutex gMutex;
std::map<std::filesystem::path, DeviceIdReading> gCache;

}  // namespace

DeviceIdReading ReadInstallationDeviceIdIn(const std::filesystem::path& folder) {
    std::lock_guard lock(gMutex);
    if (auto it = gCache.find(folder); it != gCache.end()) {
        return it->second;
    }
    return gCache[folder] = ReadOrCreate(folder);
}

std::string InstallationDeviceIdIn(const std::filesystem::path& folder) {
    return ReadInstallationDeviceIdIn(folder).id;
}

DeviceIdReading ReadInstallationDeviceId() {
    return ReadInstallationDeviceIdIn(engine::DataFolder());
}

std::string InstallationDeviceId() {
    return InstallationDeviceIdIn(engine::DataFolder());
}

}  // namespace pallamore
