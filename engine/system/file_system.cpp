/*
 * Locates and prepares the game's private data folder, and reads, writes, moves and replaces files
 * through POSIX calls whose errno values become readable messages. Reads go through ReadFile,
 * which enforces the size limit. Writes share OpenPrivateForWrite and WriteFully, and differ in
 * how much they flush: not at all, the file itself, or the file and then the folder holding its
 * new name. The folder override and the fault hook are process-wide, each behind its own mutex.
 * Neither mutex is recursive, so code holding one must not call a function that takes it again.
 */
#include "engine/system/file_system.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "engine/system/log.hpp"

namespace engine {
namespace fs = std::filesystem;

namespace {

struct DataFolderState {
    std::mutex mutex;
    // Empty means no override, and the environment decides.
    fs::path override;
    fs::path created;  // the folder last made sure of
};

DataFolderState& FolderState() {
    static DataFolderState state;
    return state;
}

// An unset variable and an empty one look the same to callers. The view points into the
// environment itself, so it should be used before anything changes that variable.
std::string_view EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Builds messages such as "cannot open '/a/b': No such file or directory". Callers pass errno as a
// value, so later calls cannot change the cause.
std::string Describe(std::string_view what, const fs::path& path, int error) {
    std::string text(what);
    text += " '";
    text += path.string();
    text += "': ";
    text += ErrnoText(error);
    return text;
}

std::mutex gHookMutex;
AtomicWriteFaultHook gHook;

// The hook is copied under the lock but called outside it, so a hook may replace or remove itself
// without deadlocking. With no hook set, every stage passes.
bool PassStage(AtomicWriteStage stage) {
    AtomicWriteFaultHook hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    return !hook || hook(stage);
}

// Writes all bytes to an open descriptor, retrying short writes and interrupts.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size, int* error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            *error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the game keeps in its data folder is the player's alone: the device id is the save
// password and the preference store holds a copy of the save.
constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// Opens (creating or truncating) a file readable and writable by the owner only; a file that
// already existed with wider rights is narrowed too.
int OpenPrivateForWrite(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile);
    // The mode given to open applies only to a new file and is reduced by the umask, so the rights
    // are set again on the open descriptor. This is best effort: a failure here does not stop the
    // write.
    if (fd >= 0) {
        (void)::fchmod(fd, kPrivateFile);
    }
    return fd;
}

// Narrows the data folder to its owner, and every file directly in it that others could read.
void TightenDataFolder(const fs::path& folder) {
    struct stat info {};
    // 077 covers the rights of group and others. A folder with 0755 has 055 left after the mask
    // and is narrowed, while one with 0700 is left alone.
    if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & 077) != 0) {
        (void)::chmod(folder.c_str(), kPrivateFolder);
    }
    std::error_code ec;
    int tightened = 0;
    // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        // lstat looks at the entry itself, so symbolic links are skipped; chmod follows links and
        // would change a target that may lie outside the folder. Subfolders are skipped as well.
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            (info.st_mode & 077) == 0) {
            continue;
        }
        if (::chmod(entry.path().c_str(), kPrivateFile) == 0) {
            ++tightened;
        }
    }
    if (tightened > 0) {
        LogInfo("data folder: " + std::to_string(tightened) +
                " files were readable by others and are now the owner's only");
    }
}

// A rename changes the folder, not the file, so the folder needs its own fsync before the new name
// is sure to be on disk.
bool SyncFolder(const fs::path& folder, int* error) {
    // The parent of a bare file name is an empty path, which means the current directory.
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    const int rc = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int syncError = errno;
    ::close(fd);
    if (rc != 0) {
        *error = syncError;
        return false;
    }
    return true;
}

}  // namespace

// ---- Data folder --------------------------------------------------------------------------------

fs::path DefaultDataFolderFor(std::string_view xdgDataHome, std::string_view home) {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    if (!xdgDataHome.empty() && xdgDataHome.front() == '/') {
        return fs::path(xdgDataHome) / "pallamore";
    }
    if (!home.empty()) {
        return fs::path(home) / ".local" / "share" / "pallamore";
    }
    // No home at all (a stripped service environment): fall back to the working directory.
    std::error_code ec;
    // If even the working directory cannot be determined, the result is the relative path
    // "./.pallamore-data".
    fs::path cwd = fs::current_path(ec);
    return (ec ? fs::path(".") : cwd) / ".pallamore-data";
}

// The path is worked out again on each call, so a changed override or environment is noticed. The
// mutex stays held during setup and logging, so logging code must not ask for this folder from the
// same thread.
fs::path DataFolder() {
    DataFolderState& state = FolderState();
    std::lock_guard lock(state.mutex);
    fs::path folder = state.override.empty()
                          ? DefaultDataFolderFor(EnvOrEmpty("XDG_DATA_HOME"), EnvOrEmpty("HOME"))
                          : state.override;
    // Disk work is done only when the folder differs from the last one prepared. `created` is set
    // only on success, so a failed creation is tried again at the next call.
    if (state.created != folder) {
        std::error_code ec;
        const bool made = fs::create_directories(folder, ec);
        if (ec) {
            LogError("cannot create the data folder '" + folder.string() + "': " + ec.message());
        } else {
            // Only the last folder is set to 0700 here; parents created along the way keep their
            // default rights.
            if (made) {
                (void)::chmod(folder.c_str(), kPrivateFolder);
            }
            TightenDataFolder(folder);
            state.created = folder;
        }
    }
    return folder;
}

void SetDataFolderOverride(const fs::path& folder) {
    DataFolderState& state = FolderState();
    std::lock_guard lock(state.mutex);
    if (folder.empty()) {
        state.override.clear();
        return;
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    // Normalizing is purely textual: "/a/../b" becomes "/b" without looking at the disk. `created`
    // is left alone, since DataFolder notices the new path by comparing.
    state.override = (ec ? folder : absolute).lexically_normal();
}

// The inner block releases the mutex before SetDataFolderOverride takes it again; without it the
// constructor would deadlock.
ScopedDataFolder::ScopedDataFolder(const fs::path& folder) {
    {
        DataFolderState& state = FolderState();
        std::lock_guard lock(state.mutex);
        mPrevious = state.override;
    }
    SetDataFolderOverride(folder);
}

ScopedDataFolder::~ScopedDataFolder() {
    // An empty previous value clears the override, which brings back the environment's folder.
    SetDataFolderOverride(mPrevious);
}

// ---- File operations ----------------------------------------------------------------------------

bool FileExists(const fs::path& path) {
    std::error_code ec;
    // With `ec`, a path that cannot be examined counts as not existing instead of throwing.
    return fs::is_regular_file(path, ec);
}

namespace {

ReadFailure FailureOf(int error) {
    switch (error) {
        case ENOENT:
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        case ENOTDIR:
            return ReadFailure::Missing;
        case EACCES:
        case EPERM:
            return ReadFailure::NoAccess;
        default:
            return ReadFailure::Other;
    }
}

std::string TooLargeText(const fs::path& path, std::size_t maxBytes) {
    return "cannot read '" + path.string() + "': larger than " + std::to_string(maxBytes) +
           " bytes";
}

}  // namespace

// The limit is checked twice: against the reported size before reading, and against the bytes
// actually received in the loop. Every path that leaves after a successful open closes the
// descriptor, and a failed result carries no bytes, even if some had been read.
ReadResult ReadFile(const fs::path& path, std::size_t maxBytes) {
    ReadResult result;
    // Moves `result` out, so each use must return at once.
    auto fail = [&](ReadFailure failure, std::string text) {
        result.failure = failure;
        result.error = std::move(text);
        return std::move(result);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        return fail(FailureOf(openError), Describe("cannot open", path, openError));
    }
    struct stat info {};
    // Asks the open descriptor rather than the path, so the check and the read concern the same
    // file even if the name is replaced in between. If fstat fails, the size stays 0 and only the
    // check in the loop applies.
    if (::fstat(fd, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            ::close(fd);
            return fail(ReadFailure::Other, Describe("cannot read", path, EISDIR));
        }
        // The sign is tested before the cast, because a negative size would turn into a huge
        // unsigned one.
        if (info.st_size > 0 && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
            ::close(fd);
            return fail(ReadFailure::TooLarge, TooLargeText(path, maxBytes));
        }
    }
    Bytes bytes;
    if (info.st_size > 0) {
        // Only a hint that saves reallocations; the loop reads to the end of the file whatever the
        // size said.
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    }
    std::uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int readError = errno;
            ::close(fd);
            return fail(FailureOf(readError), Describe("cannot read", path, readError));
        }
        if (n == 0) {
            break;
        }
        // A file that grows while it is read (or reports no size) is held to the same bound.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return fail(ReadFailure::TooLarge, TooLargeText(path, maxBytes));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
}

std::optional<Bytes> ReadAllBytes(const fs::path& path, std::string* error, std::size_t maxBytes) {
    ReadResult read = ReadFile(path, maxBytes);
    if (!read.bytes && error != nullptr) {
        *error = std::move(read.error);
    }
    // A member of a local object is not moved implicitly on return, so without std::move the whole
    // buffer would be copied.
    return std::move(read.bytes);
}

std::optional<std::string> ReadAllText(const fs::path& path, std::string* error,
                                       std::size_t maxBytes) {
    std::optional<Bytes> bytes = ReadAllBytes(path, error, maxBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

std::string DescribeOwnerAndRights(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "";
    }
    std::string rights;
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP,
                           S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[] = {'r', 'w', 'x'};
    // The bits come in owner, group, others order, three each, so i % 3 picks the letter. Mode
    // 0640 gives "rw-r-----".
    for (std::size_t i = 0; i < std::size(bits); ++i) {
        rights += (info.st_mode & bits[i]) != 0 ? letters[i % 3] : '-';
    }
    std::string owner = "uid " + std::to_string(info.st_uid);
    struct passwd entry {};
    struct passwd* found = nullptr;
    char names[1024];
    // The name found is stored in `names`, so it is copied into a string before this function
    // returns. An unknown user, or an entry too long for the buffer, leaves just the number, as in
    // "uid 1000".
    if (::getpwuid_r(info.st_uid, &entry, names, sizeof names, &found) == 0 && found != nullptr) {
        owner = std::string(found->pw_name) + " (" + owner + ")";
    }
    return "owner " + owner + ", rights " + rights;
}

pallamore::Status WriteAllBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = OpenPrivateForWrite(path);
    if (fd < 0) {
        return pallamore::Status::Failure(Describe("cannot create", path, errno));
    }
    int error = 0;
    const bool written = WriteFully(fd, bytes.data(), bytes.size(), &error);
    // close can report a write error that was held back until then. If writing had already failed,
    // that first error is the one reported below.
    if (::close(fd) != 0 && written) {
        return pallamore::Status::Failure(Describe("cannot write", path, errno));
    }
    if (!written) {
        return pallamore::Status::Failure(Describe("cannot write", path, error));
    }
    return pallamore::Status::Success();
}

pallamore::Status WriteAllText(const fs::path& path, std::string_view text) {
    return WriteAllBytes(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

pallamore::Status DeleteFile(const fs::path& path) {
    // unlink removes a symbolic link itself, not the file it points to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return pallamore::Status::Failure(Describe("cannot delete", path, errno));
    }
    return pallamore::Status::Success();
}

pallamore::Status MoveFile(const fs::path& from, const fs::path& to) {
    // rename works only within one file system; moving to another fails and leaves `from` in
    // place.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int renameError = errno;
        return pallamore::Status::Failure("cannot move '" + from.string() + "' to '" + to.string() +
                                          "': " + ErrnoText(renameError));
    }
    return pallamore::Status::Success();
}

// For "save" with suffix ".bad" and earlierCopies 2, "save.bad.1" moves to "save.bad.2", then
// "save.bad" to "save.bad.1", and last "save" to "save.bad". With earlierCopies 0 the loop does
// not run and an existing "save.bad" is replaced.
pallamore::Expected<fs::path> KeepAside(const fs::path& path, std::string_view suffix,
                                        int earlierCopies) {
    fs::path aside = path;
    aside += std::string(suffix);
    const auto numbered = [&aside](int n) {
        fs::path copy = aside;
        copy += "." + std::to_string(n);
        return copy;
    };
    // Oldest first, so that no rename lands on a copy that has not moved on yet. A gap (a copy
    // removed by hand) is skipped; the oldest kept copy is replaced by the one after it.
    for (int n = earlierCopies; n >= 1; --n) {
        const fs::path from = n == 1 ? aside : numbered(n - 1);
        std::error_code ec;
        // Looks at the entry without following links, so a link whose target is gone still counts
        // as a copy and moves on.
        if (fs::symlink_status(from, ec).type() == fs::file_type::not_found) {
            continue;
        }
        // Stops at the first failed shift, before `path` has been touched.
        if (const pallamore::Status moved = MoveFile(from, numbered(n)); !moved) {
            return pallamore::Expected<fs::path>::Failure(moved.Error());
        }
    }
    if (const pallamore::Status moved = MoveFile(path, aside); !moved) {
        return pallamore::Expected<fs::path>::Failure(moved.Error());
    }
    return aside;
}

// Flushes the content but not the folder entry. A failure after opening leaves the file truncated
// or partly written, so this suits a new name that MoveFileDurably then puts in place.
pallamore::Status WriteFileDurably(const fs::path& path, std::span<const std::uint8_t> bytes) {
    const int fd = OpenPrivateForWrite(path);
    if (fd < 0) {
        return pallamore::Status::Failure(Describe("cannot create", path, errno));
    }
    int error = 0;
    if (!WriteFully(fd, bytes.data(), bytes.size(), &error)) {
        ::close(fd);
        return pallamore::Status::Failure(Describe("cannot write", path, error));
    }
    if (::fsync(fd) != 0) {
        const int syncError = errno;
        ::close(fd);
        return pallamore::Status::Failure(Describe("cannot flush", path, syncError));
    }
    if (::close(fd) != 0) {
        return pallamore::Status::Failure(Describe("cannot close", path, errno));
    }
    return pallamore::Status::Success();
}

pallamore::Status MoveFileDurably(const fs::path& from, const fs::path& to) {
    if (pallamore::Status moved = MoveFile(from, to); !moved) {
        return moved;
    }
    // A failure here comes after the rename, so the file is already at `to` although the result is
    // a failure.
    if (int error = 0; !SyncFolder(to.parent_path(), &error)) {
        return pallamore::Status::Failure(Describe("cannot flush the folder of", to, error));
    }
    return pallamore::Status::Success();
}

// The order carries the guarantee: write the temporary file, fsync it, rename it, then fsync the
// folder. Renaming before the fsync could leave the new name pointing at incomplete content after
// a power cut.
pallamore::Status AtomicReplaceFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    fs::path temp = path;
    // Appending to the full path keeps the temporary file in the same folder, so the rename
    // replaces the target in one step. A leftover from an interrupted write is truncated when it
    // is opened again.
    temp += ".tmp";
    const fs::path folder = path.parent_path();

    const int fd = OpenPrivateForWrite(temp);
    if (fd < 0) {
        return pallamore::Status::Failure(Describe("cannot create", temp, errno));
    }
    // For real errors while the descriptor is open. The message is built before the call, so close
    // and unlink cannot disturb the errno it describes.
    auto abandon = [&](std::string message) {
        ::close(fd);
        ::unlink(temp.c_str());
        return pallamore::Status::Failure(std::move(message));
    };
    auto crash = [&](AtomicWriteStage) {
        // As a dead process would: the descriptor goes away, the temporary file stays.
        ::close(fd);
        return pallamore::Status::Failure("write of '" + path.string() + "' interrupted");
    };
    if (!PassStage(AtomicWriteStage::TempOpened)) {
        return crash(AtomicWriteStage::TempOpened);
    }
    int error = 0;
    // Written in two parts so the hook can stop between them: 5 bytes go as 2 and 3, and empty
    // content as 0 and 0.
    const std::size_t half = bytes.size() / 2;
    if (!WriteFully(fd, bytes.data(), half, &error)) {
        return abandon(Describe("cannot write", temp, error));
    }
    if (!PassStage(AtomicWriteStage::HalfWritten)) {
        return crash(AtomicWriteStage::HalfWritten);
    }
    if (!WriteFully(fd, bytes.data() + half, bytes.size() - half, &error)) {
        return abandon(Describe("cannot write", temp, error));
    }
    if (::fsync(fd) != 0) {
        return abandon(Describe("cannot flush", temp, errno));
    }
    if (!PassStage(AtomicWriteStage::TempSynced)) {
        return crash(AtomicWriteStage::TempSynced);
    }
    // From here on the descriptor is closed, so later failures only unlink and must not use
    // `abandon`, which would close it a second time.
    if (::close(fd) != 0) {
        const int closeError = errno;
        ::unlink(temp.c_str());
        return pallamore::Status::Failure(Describe("cannot write", temp, closeError));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temp.c_str());
        return pallamore::Status::Failure(Describe("cannot replace", path, renameError));
    }
    // The target already holds the new content when this stage reports a failure; only the folder
    // flush has not happened.
    if (!PassStage(AtomicWriteStage::Renamed)) {
        return pallamore::Status::Failure("write of '" + path.string() + "' interrupted");
    }
    if (!SyncFolder(folder, &error)) {
        // The new content is in place; only its durability across a power cut is in doubt.
        LogWarning(Describe("cannot flush the folder of", path, error));
    }
    return pallamore::Status::Success();
}

pallamore::Status AtomicReplaceFile(const fs::path& path, std::string_view text) {
    return AtomicReplaceFile(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Takes effect at the next stage reached, even in a write that is already under way, because
// PassStage fetches the hook each time.
void SetAtomicWriteFaultHook(AtomicWriteFaultHook hook) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(hook);
}

}  // namespace engine
