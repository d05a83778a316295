/*
 * Keeps string values by key as members of one JSON object on disk, loaded afresh for each call
 * and rewritten whole on each change. One mutex covers the file and a second the pointer to the
 * storage in use. The auth code functions work on whichever storage they are handed and move an
 * older plain copy into it on reading.
 */
#include "online/cloud/credential_storage.hpp"

#include <sys/stat.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/system/file_system.hpp"
#include "engine/system/log.hpp"
#include "engine/system/preferences.hpp"

namespace pallamore {

namespace fs = std::filesystem;

namespace {

// Shared by all instances, since two may name the same folder. It is held from load to rewrite;
// otherwise two writers could load the same object and the later one would drop the other's key.
std::mutex gFileMutex;

nlohmann::json ReadAll(const fs::path& file) {
    std::optional<std::string> text = engine::ReadAllText(file);
    if (!text) {
        return nlohmann::json::object();
    }
    // With exceptions switched off, bad text gives a discarded value, which is not an object
    // either, so the check below catches both broken JSON and valid JSON such as [1].
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object()) {
        engine::LogWarning("the credential file is not readable; it is replaced on the next write");
        return nlohmann::json::object();
    }
    return json;
}

bool EnsurePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        engine::LogError("cannot create the credential folder: " + ec.message());
        return false;
    }
    // Runs on each write because create_directories accepts an existing folder and leaves its mode
    // alone.
    if (::chmod(folder.c_str(), S_IRWXU) != 0) {
        engine::LogError("cannot restrict the credential folder to its owner");
        return false;
    }
    return true;
}

bool WriteAll(const fs::path& folder, const fs::path& file, const nlohmann::json& json) {
    if (!EnsurePrivateFolder(folder)) {
        return false;
    }
    // The folder is the owner's alone before the file exists, so the file is never readable by
    // others, not even between its creation and the chmod.
    const pallamore::Status written = engine::AtomicReplaceFile(file, json.dump());
    if (!written) {
        engine::LogError("cannot write the credential file: " + written.Error());
        return false;
    }
    if (::chmod(file.c_str(), S_IRUSR | S_IWUSR) != 0) {
        engine::LogError("cannot restrict the credential file to its owner");
        return false;
    }
    return true;
}

std::mutex gCurrentMutex;
std::shared_ptr<CredentialStorage> gCurrent;

}  // namespace

FileCredentialStorage::FileCredentialStorage(fs::path folder) : mFolder(std::move(folder)) {}

std::optional<std::string> FileCredentialStorage::Read(std::string_view key) {
    std::lock_guard lock(gFileMutex);
    const nlohmann::json json = ReadAll(FilePath());
    const auto it = json.find(key);
    // The type is tested first because get would throw on a number or an object.
    if (it == json.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

bool FileCredentialStorage::Write(std::string_view key, std::string_view value) {
    std::lock_guard lock(gFileMutex);
    nlohmann::json json = ReadAll(FilePath());
    json[std::string(key)] = std::string(value);
    return WriteAll(mFolder, FilePath(), json);
}

void FileCredentialStorage::Erase(std::string_view key) {
    std::lock_guard lock(gFileMutex);
    nlohmann::json json = ReadAll(FilePath());
    // Erasing an unknown key removes 0 members and leaves the file untouched.
    if (json.erase(std::string(key)) > 0) {
        WriteAll(mFolder, FilePath(), json);
    }
}

std::shared_ptr<CredentialStorage> CurrentCredentialStorage() {
    std::lock_guard lock(gCurrentMutex);
    if (!gCurrent) {
        gCurrent = std::make_shared<FileCredentialStorage>(engine::DataFolder() / "credentials");
    }
    return gCurrent;
}

// Setting null makes the next CurrentCredentialStorage call create the desktop storage again.
void SetCredentialStorage(std::shared_ptr<CredentialStorage> storage) {
    std::lock_guard lock(gCurrentMutex);
    gCurrent = std::move(storage);
}

std::string ReadRememberedServerAuthCode(CredentialStorage& storage,
                                         engine::PreferenceStore& preferences) {
    if (preferences.HasKey(kServerAuthCodeKey)) {
        const std::string legacy = preferences.GetString(kServerAuthCodeKey);
        // Stays true when there is nothing to copy: the old value is empty, or the storage already
        // holds a code, which then wins over the old one. Only a failed write clears it; the
        // preference is then kept and returned, and the next call tries the move again.
        bool moved = true;
        if (!legacy.empty() && !storage.Read(kServerAuthCodeKey)) {
            moved = storage.Write(kServerAuthCodeKey, legacy);
        }
        if (moved) {
            preferences.DeleteKey(kServerAuthCodeKey);
            if (const pallamore::Status saved = preferences.Save(); !saved) {
                engine::LogError("cannot save the preferences after erasing a plain credential: " +
                                 saved.Error());
            }
        }
        if (!moved) {
            return legacy;
        }
    }
    return storage.Read(kServerAuthCodeKey).value_or("");
}

void RememberServerAuthCode(CredentialStorage& storage, const std::string& code) {
    // An empty code leaves the one remembered earlier in place.
    if (!code.empty() && !storage.Write(kServerAuthCodeKey, code)) {
        engine::LogError("the server auth code could not be remembered");
    }
}

}  // namespace pallamore
