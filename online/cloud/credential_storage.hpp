#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class PreferenceStore;
}

namespace pallamore {

// The device's protected credential storage (the phones' keystore). Values are secrets: they
// are never logged and never kept anywhere else.
class CredentialStorage {
  public:
    virtual ~CredentialStorage() = default;
    virtual std::optional<std::string> Read(std::string_view key) = 0;
    // False when the value could not be stored.
    virtual bool Write(std::string_view key, std::string_view value) = 0;
    virtual void Erase(std::string_view key) = 0;
};

// The desktop's storage: one JSON file "credentials.json" in a folder that only the owner may
// open (0700), the file itself readable and writable by the owner only (0600), replaced
// atomically on every change.
class FileCredentialStorage final : public CredentialStorage {
  public:
    explicit FileCredentialStorage(std::filesystem::path folder);
    std::optional<std::string> Read(std::string_view key) override;
    bool Write(std::string_view key, std::string_view value) override;
    void Erase(std::string_view key) override;

    std::filesystem::path FilePath() const { return mFolder / "credentials.json"; }

  private:
    std::filesystem::path mFolder;
};

// The storage in use: installed once at start; without an installation the desktop file in the
// data folder's "credentials" folder.
std::shared_ptr<CredentialStorage> CurrentCredentialStorage();
void SetCredentialStorage(std::shared_ptr<CredentialStorage> storage);

// The remembered game-services server auth code ("android_google_authcode"): the protected
// storage's value; a copy that an earlier version left in the plain preference store is moved
// into the protected storage and erased from the preferences (saved at once). "" when none.
std::string ReadRememberedServerAuthCode(CredentialStorage& storage,
                                         engine::PreferenceStore& preferences);
// Replaces the remembered code (empty codes are not remembered).
void RememberServerAuthCode(CredentialStorage& storage, const std::string& code);

inline constexpr std::string_view kServerAuthCodeKey = "android_google_authcode";

}  // namespace pallamore
