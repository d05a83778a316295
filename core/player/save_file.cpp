#include "core/player/save_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>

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

std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " '" + path.filename().string() + "': " + std::strerror(errno);
}

std::optional<std::string> SyncFolder(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return ErrnoText("cannot open folder of", file);
    }
    const int rc = ::fsync(fd);
    const int savedErrno = errno;
    ::close(fd);
    if (rc != 0) {
        errno = savedErrno;
        return ErrnoText("cannot fsync folder of", file);
    }
    return std::nullopt;
}

std::optional<std::string> Rename(const std::filesystem::path& from,
                                  const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        return ErrnoText("cannot rename", from);
    }
    return SyncFolder(to);
}

}  // namespace

void SetSaveReplaceHook(std::function<bool(SaveReplaceStage)> hook) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

std::optional<std::string> WriteFileDurably(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return ErrnoText("cannot create", path);
    }
    (void)::fchmod(fd, 0600);  // a leftover file keeps its rights through O_TRUNC
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            auto error = ErrnoText("cannot write", path);
            ::close(fd);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        auto error = ErrnoText("cannot fsync", path);
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0) {
        return ErrnoText("cannot close", path);
    }
    return std::nullopt;
}

std::optional<std::string> ReplaceSaveFile(const SaveFileSet& files,
                                           std::span<const std::uint8_t> bytes) {
    const auto newPath = files.NewPath();
    const auto backupPath = files.BackupPath();
    std::error_code ec;
    const bool hadCurrent = std::filesystem::is_regular_file(files.current, ec);

    if (auto error = WriteFileDurably(newPath, bytes)) {
        return error;
    }
    if (!Continue(SaveReplaceStage::NewWritten)) {
        return "save replacement stopped after writing the new file";
    }
    if (hadCurrent) {
        if (std::filesystem::exists(backupPath, ec)) {
            if (::unlink(backupPath.c_str()) != 0 && errno != ENOENT) {
                return ErrnoText("cannot delete", backupPath);
            }
        }
        if (!Continue(SaveReplaceStage::BackupDeleted)) {
            return "save replacement stopped after deleting the backup";
        }
        if (auto error = Rename(files.current, backupPath)) {
            return error;
        }
        if (!Continue(SaveReplaceStage::CurrentToBackup)) {
            return "save replacement stopped after moving the save file to the backup";
        }
    }
    if (auto error = Rename(newPath, files.current)) {
        return error;
    }
    if (!Continue(SaveReplaceStage::NewToCurrent)) {
        return "save replacement stopped after moving the new file in place";
    }
    return std::nullopt;
}

}  // namespace pallamore
