#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pallamore {

// The save file with its two companions: "<file>.new" (the next file while it is being put in
// place) and "<file>.bak" (the previous file). Only the cipher bytes are stored.
struct SaveFileSet {
    std::filesystem::path current;

    std::filesystem::path NewPath() const { return current.string() + ".new"; }
    std::filesystem::path BackupPath() const { return current.string() + ".bak"; }
};

// Stages of ReplaceSaveFile, reported to the test hook (in this order).
enum class SaveReplaceStage {
    NewWritten,       // ".new" written and fsync'd
    BackupDeleted,    // the old ".bak" removed
    CurrentToBackup,  // the save file renamed to ".bak"
    NewToCurrent,     // ".new" renamed to the save file (the folder fsync follows)
};

// Puts new cipher bytes in place (over engine::WriteFileDurably and engine::MoveFileDurably). The
// bytes go to ".new", which is flushed and fsync'd; then the
// old ".bak" is deleted, the save file becomes ".bak" and ".new" becomes the save file, with the
// folder fsync'd after each rename. When there is no save file yet ".new" becomes the save file
// directly and the backup is left as it is. A crash or power cut at any moment therefore leaves a
// readable save file or backup holding the newest or the previous bytes. Returns an error text on
// failure (the steps stop there), nothing on success.
std::optional<std::string> ReplaceSaveFile(const SaveFileSet& files,
                                           std::span<const std::uint8_t> bytes);

// Test hook: called after each stage; returning false stops the replacement there with an
// error, as a crash would. Process-wide; an empty function removes it.
void SetSaveReplaceHook(std::function<bool(SaveReplaceStage)> hook);

}  // namespace pallamore
