#include "platform/native/device_id.hpp"

#include <openssl/rand.h>

#include <map>
#include <mutex>
#include <random>

#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"

namespace pallamore {

namespace {

constexpr const char* kFileName = "device_id";
constexpr std::size_t kIdLength = 32;

bool IsValidId(const std::string& text) {
    if (text.size() != kIdLength) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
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

std::mutex gMutex;
std::map<std::filesystem::path, std::string> gCache;

}  // namespace

std::string InstallationDeviceIdIn(const std::filesystem::path& folder) {
    std::lock_guard lock(gMutex);
    if (auto it = gCache.find(folder); it != gCache.end()) {
        return it->second;
    }
    const std::filesystem::path path = folder / kFileName;
    if (engine::FileExists(path)) {
        std::optional<std::string> text = engine::ReadAllText(path);
        if (text) {
            while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
                text->pop_back();
            }
            if (IsValidId(*text)) {
                gCache[folder] = *text;
                return *text;
            }
        }
        engine::LogWarning("device id file is unreadable; kept aside as device_id.corrupt");
        std::filesystem::path aside = path;
        aside += ".corrupt";
        (void)engine::MoveFile(path, aside);
    }
    const std::string id = FreshId();
    const pallamore::Status written = engine::AtomicReplaceFile(path, std::string_view(id));
    if (!written) {
        // The id still serves this run; the next run makes another one, so say so clearly.
        engine::LogError("device id could not be stored in the data folder: " + written.Error());
    }
    gCache[folder] = id;
    return id;
}

std::string InstallationDeviceId() {
    return InstallationDeviceIdIn(engine::DataFolder());
}

}  // namespace pallamore
