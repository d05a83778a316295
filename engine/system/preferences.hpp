#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/system/file_system.hpp"

namespace engine {

// The key/value preference store: one value of one kind (32-bit integer, single-precision float
// or text) per key, kept in memory and written to one JSON file only by an explicit Save().
// Values set but not saved are lost when the process dies; the app saves on a normal quit.
//
// The file is always replaced atomically (AtomicReplaceFile): a crash during Save leaves the old
// or the new file. A file that cannot be parsed, or is larger than kMaxFileBytes, gives an empty
// store, a warning in the engine log, and is moved aside to "<file>.corrupt" so the next Save does
// not destroy it; the copies kept from earlier unreadable files move on to "<file>.corrupt.1" up
// to "<file>.corrupt.<kEarlierCorruptCopies>". A file that this user may not read (its owner or
// rights forbid it) is left exactly as it is: the store starts empty, says why in AccessProblem(),
// and never writes the file (Save fails) until a Reload can read it.
//
// A getter of one kind on a key holding another kind returns the default (the stored value is
// kept). All operations are thread-safe.
class PreferenceStore {
  public:
    // File name of the default store inside the data folder.
    static constexpr std::string_view kFileName = "preferences.json";
    // Far above what the game writes (a few hundred KiB at most).
    static constexpr std::size_t kMaxFileBytes = std::size_t{32} << 20;
    // Unreadable files kept beside the newest one (each at most kMaxFileBytes read, but kept
    // whole).
    static constexpr int kEarlierCorruptCopies = 3;

    // Loads the file at `path` at once (a missing file is an empty store, no warning).
    explicit PreferenceStore(std::filesystem::path path);

    const std::filesystem::path& Path() const { return mPath; }

    int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Setting replaces the value and the kind of the key.
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // True when something changed since the last successful Save or load.
    bool IsDirty() const;

    // Empty, or why the file may not be read or written: it exists but its owner or rights keep
    // this user from reading it ("'<path>' cannot be read: owner root (uid 0), rights rw-------").
    std::string AccessProblem() const;

    // Writes every value to the file (atomically). Always writes, even when nothing changed.
    pallamore::Status Save();

    // Drops the in-memory values and reads the file again (what a restart would see).
    void Reload();

  private:
    using Value = std::variant<int32_t, float, std::string>;
    void LoadLocked();

    std::filesystem::path mPath;
    mutable std::mutex mMutex;
    std::map<std::string, Value, std::less<>> mValues;
    bool mDirty = false;
    std::string mAccessProblem;
};

// The process-wide store at DataFolder()/preferences.json, opened on first use.
PreferenceStore& DefaultPreferences();

// Closes the process-wide store (unsaved values are dropped) so that the next DefaultPreferences()
// opens the file of the current data folder again. For tests and for the app after it changed the
// data folder.
void ResetDefaultPreferences();

}  // namespace engine
