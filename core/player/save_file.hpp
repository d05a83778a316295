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

namespace pallamore {

// The save file with its two companions: "<file>.new" (the next file while it is being put in
// place) and "<file>.bak" (the previous file). Only the cipher bytes are stored.
struct SaveFileSet {
    std::filesystem::path current;

    std::filesystem::path NewPath() const { return current.string() + ".new"; }
    std::filesystem::path BackupPath() const { return current.string() + ".bak"; }
    // The three, in the order the load chain reads them.
    std::vector<std::filesystem::path> All() const { return {current, NewPath(), BackupPath()}; }
};

// Far above what the game writes (an end-game record enciphers to well under 1 MiB); a larger
// file is damaged and is not read.
inline constexpr std::size_t kMaxSaveFileBytes = std::size_t{16} << 20;

// Stages of ReplaceSaveFile, reported to the test hook (in this order).
enum class SaveReplaceStage {
    NewWritten,       // ".new" written and fsync'd
    BackupDeleted,    // the old ".bak" removed
    CurrentToBackup,  // the save file renamed to ".bak"
    NewToCurrent,     // ".new" renamed to the save file (the folder fsync follows)
};

// Called after each stage; returning false stops the replacement there with an error, as a crash
// would (tests).
using SaveReplaceHook = std::function<bool(SaveReplaceStage)>;

// Puts new cipher bytes in place (over engine::AtomicReplaceFile and engine::MoveFileDurably). The
// bytes replace ".new" whole (written beside it, fsync'd, then renamed), so ".new" is complete
// whenever it is there; then the old ".bak" is deleted, the save file
// becomes ".bak" and ".new" becomes the save file, with the folder fsync'd after each rename. When
// there is no save file yet ".new" becomes the save file directly and the backup is left as it
// is. A crash or power cut at any moment therefore leaves a readable save file, ".new" or backup
// holding the newest or the previous bytes. Returns an error text on failure (the steps stop
// there), nothing on success.
std::optional<std::string> ReplaceSaveFile(const SaveFileSet& files,
                                           std::span<const std::uint8_t> bytes,
                                           const SaveReplaceHook& hook = {});

// ---- Save files kept aside ---------------------------------------------------------------------
//
// Save files that did not open are never written over: before anything else is saved in their
// place they move, with the preference copy and the device id they were tried with, into a folder
// of their own under "<data folder>/kept-aside/" (named after the local time, "20261225-100000",
// with "-2", "-3"... when taken). The load chain tries such folders again with the device id of
// each later start, so restoring the device id they were written with brings them back.

inline constexpr std::string_view kKeptAsideFolder = "kept-aside";
inline constexpr std::string_view kKeptPreferenceCopy = "preference-copy.txt";
inline constexpr std::string_view kKeptTriedId = "device_id";

struct KeptSaves {
    std::filesystem::path folder;
    std::string triedId;  // the device id they did not open with

    // The save files as they were named in the data folder.
    SaveFileSet Files(const std::filesystem::path& saveFileName) const {
        return SaveFileSet{folder / saveFileName};
    }
    std::filesystem::path PreferenceCopyPath() const { return folder / kKeptPreferenceCopy; }
};

// Moves every one of `files` (files of a SaveFileSet) that exists, writes `preferenceCopy` (when
// not empty) and `triedId`, into a new folder named after `stamp` under `dataFolder`/kept-aside.
// Nothing is moved when the folder cannot be made; a failure part-way leaves what moved in the new
// folder. Returns the folder.
Expected<std::filesystem::path> KeepSavesAside(const std::filesystem::path& dataFolder,
                                               std::span<const std::filesystem::path> files,
                                               std::string_view preferenceCopy,
                                               std::string_view triedId, std::string_view stamp);

// The folders kept aside so far, the newest first.
std::vector<KeptSaves> ListKeptSaves(const std::filesystem::path& dataFolder);

}  // namespace pallamore
