#include "core/player/save_file.hpp"

#include <functional>
#include <mutex>

#include "engine/system/file_system.hpp"

namespace pallamore {
namespace {

std::mutex gHookMutex;
std::function<bool(SaveReplaceStage)> gHook;

bool Continue(SaveReplaceStage stage) {
    std::function<bool(SaveReplaceStage)> hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    return !hook || hook(stage);
}

}  // namespace

void SetSaveReplaceHook(std::function<bool(SaveReplaceStage)> hook) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

std::optional<std::string> ReplaceSaveFile(const SaveFileSet& files,
                                           std::span<const std::uint8_t> bytes) {
    const auto newPath = files.NewPath();
    const auto backupPath = files.BackupPath();
    std::error_code ec;
    const bool hadCurrent = std::filesystem::is_regular_file(files.current, ec);

    if (auto written = engine::WriteFileDurably(newPath, bytes); !written) {
        return written.Error();
    }
    if (!Continue(SaveReplaceStage::NewWritten)) {
        return "save replacement stopped after writing the new file";
    }
    if (hadCurrent) {
        if (auto deleted = engine::DeleteFile(backupPath); !deleted) {
            return deleted.Error();
        }
        if (!Continue(SaveReplaceStage::BackupDeleted)) {
            return "save replacement stopped after deleting the backup";
        }
        if (auto moved = engine::MoveFileDurably(files.current, backupPath); !moved) {
            return moved.Error();
        }
        if (!Continue(SaveReplaceStage::CurrentToBackup)) {
            return "save replacement stopped after moving the save file to the backup";
        }
    }
    if (auto moved = engine::MoveFileDurably(newPath, files.current); !moved) {
        return moved.Error();
    }
    if (!Continue(SaveReplaceStage::NewToCurrent)) {
        return "save replacement stopped after moving the new file in place";
    }
    return std::nullopt;
}

}  // namespace pallamore
