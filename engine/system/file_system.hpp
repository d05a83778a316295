#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.hpp"

namespace engine {

// File operations report a pallamore::Status: success, or an error text naming the operation,
// the path and the cause.

using Bytes = std::vector<std::uint8_t>;

// ---- The persistent data folder ----------------------------------------------------------------

// The folder for everything the game keeps between runs: the override when set, otherwise
// $XDG_DATA_HOME/pallamore, otherwise $HOME/.local/share/pallamore. The folder is created (with
// its parents) the first time this is called after start or after a change of the override;
// failure to create it is logged and the path is still returned (later writes then fail clearly).
// The folder is the owner's only (0700); at that first call, the folder and every file directly
// in it that others could read are narrowed to the owner (0600 for files).
std::filesystem::path DataFolder();

// Sets (non-empty) or clears (empty) the override, e.g. from "--data-dir DIR". Relative paths are
// made absolute against the current directory at the moment of the call.
void SetDataFolderOverride(const std::filesystem::path& folder);

// The default folder for the given environment values (empty view = variable not set), without
// touching the disk. Exposed so the rule can be tested without changing the process environment.
std::filesystem::path DefaultDataFolderFor(std::string_view xdgDataHome, std::string_view home);

// Test helper: sets the data-folder override for its lifetime and restores the previous one.
class ScopedDataFolder {
  public:
    explicit ScopedDataFolder(const std::filesystem::path& folder);
    ~ScopedDataFolder();
    ScopedDataFolder(const ScopedDataFolder&) = delete;
    ScopedDataFolder& operator=(const ScopedDataFolder&) = delete;

  private:
    std::filesystem::path mPrevious;
};

// ---- File operations ----------------------------------------------------------------------------
// None of these throw; failures come back as an empty optional or a failed Status.

bool FileExists(const std::filesystem::path& path);  // a regular file (or link to one)

// Every read of a whole file is bounded: a file larger than the limit is not read at all (a huge
// or sparse file would otherwise exhaust memory). The default is far above anything the game
// writes; readers of small files pass their own.
inline constexpr std::size_t kDefaultReadLimit = std::size_t{256} << 20;

// Why a whole-file read failed.
enum class ReadFailure {
    None,      // it was read
    Missing,   // there is no such file
    NoAccess,  // it exists but its rights do not let this user read it
    TooLarge,  // larger than the limit
    Other,     // a folder, an input/output error...
};

struct ReadResult {
    std::optional<Bytes> bytes;  // set when read
    ReadFailure failure = ReadFailure::None;
    std::string error;  // the path and the cause, when not read
};

ReadResult ReadFile(const std::filesystem::path& path, std::size_t maxBytes = kDefaultReadLimit);
std::optional<Bytes> ReadAllBytes(const std::filesystem::path& path, std::string* error = nullptr,
                                  std::size_t maxBytes = kDefaultReadLimit);
std::optional<std::string> ReadAllText(const std::filesystem::path& path,
                                       std::string* error = nullptr,
                                       std::size_t maxBytes = kDefaultReadLimit);

// Who owns a file and what its rights are, for a message to the player: "owner root (uid 0),
// rights rw-------" ("" when the file cannot be looked at).
std::string DescribeOwnerAndRights(const std::filesystem::path& path);

// Creates or truncates the file and writes the bytes (plain write, not crash-safe). The parent
// folder must exist. Every file written here and by AtomicReplaceFile is readable and writable
// by its owner only (0600).
pallamore::Status WriteAllBytes(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);
pallamore::Status WriteAllText(const std::filesystem::path& path, std::string_view text);

// Removes a file. Deleting a file that does not exist succeeds.
pallamore::Status DeleteFile(const std::filesystem::path& path);

// Renames `from` to `to`; an existing `to` is replaced. Fails when `from` does not exist.
pallamore::Status MoveFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves an unreadable file out of the way without destroying an earlier one kept the same way:
// `path` becomes "<path><suffix>", and the copies kept before shift to "<path><suffix>.1" (the
// one before) up to "<path><suffix>.<earlierCopies>" (the oldest kept; an older one goes). The
// path it was moved to, or the reason it could not be moved (`path` then stays where it is).
pallamore::Expected<std::filesystem::path> KeepAside(const std::filesystem::path& path,
                                                     std::string_view suffix, int earlierCopies);

// Writes a whole file and fsyncs it before closing (created owner-only, or truncated). The parent
// folder must exist.
pallamore::Status WriteFileDurably(const std::filesystem::path& path,
                                   std::span<const std::uint8_t> bytes);

// Renames `from` to `to` (an existing `to` is replaced) and fsyncs the folder of `to`, so the
// rename survives a power cut.
pallamore::Status MoveFileDurably(const std::filesystem::path& from,
                                  const std::filesystem::path& to);

// Crash-safe replacement of a whole file: writes the bytes to a temporary file in the same folder
// ("<name>.tmp", one writer per file at a time), flushes and fsyncs it, renames it over `path` and
// fsyncs the folder. After a crash at any moment `path` holds either its old content or the new
// one, never a mix. On any failure the temporary file is removed and `path` is untouched.
pallamore::Status AtomicReplaceFile(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes);
pallamore::Status AtomicReplaceFile(const std::filesystem::path& path, std::string_view text);

// Stages of AtomicReplaceFile, reported to the fault hook.
enum class AtomicWriteStage {
    TempOpened,   // temporary file created, nothing written yet
    HalfWritten,  // about half of the bytes written (before the rest)
    TempSynced,   // all bytes written and fsync'd, not yet renamed
    Renamed,      // renamed over the target, folder not yet fsync'd
};

// Test hook: called at each stage; returning false makes the write fail right there as if the
// process had died (the temporary file is left behind exactly as a crash would leave it). An
// empty function removes the hook. Process-wide.
using AtomicWriteFaultHook = std::function<bool(AtomicWriteStage stage)>;
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook);

}  // namespace engine
