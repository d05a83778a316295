/*
 * Swaps new save bytes in through a ".new" and a ".bak" companion, and moves saves that did not
 * open into folders of their own that can be listed again. Each operation runs its steps in order
 * and stops at the first failure without undoing what came before, so the order alone decides what
 * survives. The replacement has the new bytes complete before it touches an old file. Setting
 * aside writes the tried id before it moves a save, and the listing reads that id back from the
 * same file.
 */
#include "core/player/save_file.hpp"

#include <algorithm>
#include <system_error>

#include "engine/system/file_system.hpp"

namespace pallamore {
namespace fs = std::filesystem;

namespace {

// An empty hook must be tested first, since calling an empty std::function throws.
bool Continue(const SaveReplaceHook& hook, SaveReplaceStage stage) {
    return !hook || hook(stage);
}

// The kept id holds 32 hex digits; anything longer is not one.
constexpr std::size_t kMaxTriedIdBytes = 4096;

}  // namespace

std::optional<std::string> ReplaceSaveFile(const SaveFileSet& files,
                                           std::span<const std::uint8_t> bytes,
                                           const SaveReplaceHook& hook) {
    const auto newPath = files.NewPath();
    const auto backupPath = files.BackupPath();
    std::error_code ec;
    // Asked before anything is written, because it decides whether the backup is touched: with no
    // save file in place, the backup may be the last earlier copy.
    const bool hadCurrent = fs::is_regular_file(files.current, ec);

    // ".new" is replaced whole (written beside it, synced, then renamed), never rewritten in
    // place: after a rotation cut short between its renames it is the newest complete copy, and
    // a kill while the next save writes must leave that copy as it was.
    if (auto written = engine::AtomicReplaceFile(newPath, bytes); !written) {
        return written.Error();
    }
    if (!Continue(hook, SaveReplaceStage::NewWritten)) {
        return "save replacement stopped after writing the new file";
    }
    // With A as the save file, Z as the backup and B as the new bytes, the copies on disk go from
    // A, Z, B to A, B, then A as ".bak" with B as ".new", and last B with A as ".bak". Two
    // complete copies exist at each point.
    if (hadCurrent) {
        if (auto deleted = engine::DeleteFile(backupPath); !deleted) {
            return deleted.Error();
        }
        if (!Continue(hook, SaveReplaceStage::BackupDeleted)) {
            return "save replacement stopped after deleting the backup";
        }
        if (auto moved = engine::MoveFileDurably(files.current, backupPath); !moved) {
            return moved.Error();
        }
        if (!Continue(hook, SaveReplaceStage::CurrentToBackup)) {
            return "save replacement stopped after moving the save file to the backup";
        }
    }
    // If this rename fails after the rotation, no file has the plain name, but ".new" still holds
    // the complete bytes and comes next in SaveFileSet::All().
    if (auto moved = engine::MoveFileDurably(newPath, files.current); !moved) {
        return moved.Error();
    }
    if (!Continue(hook, SaveReplaceStage::NewToCurrent)) {
        return "save replacement stopped after moving the new file in place";
    }
    return std::nullopt;
}

Expected<fs::path> KeepSavesAside(const fs::path& dataFolder, std::span<const fs::path> files,
                                  std::string_view preferenceCopy, std::string_view triedId,
                                  std::string_view stamp) {
    const fs::path root = dataFolder / kKeptAsideFolder;
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        return Expected<fs::path>::Failure("cannot make '" + root.string() + "': " + ec.message());
    }
    fs::path folder;
    // create_directory returns false without an error when the folder is already there, which
    // sends the loop on to "-2", "-3" and so on. A real error ends it at once, and so does finding
    // "-1001" taken.
    for (int n = 1;; ++n) {
        std::string name(stamp);
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        folder = root / name;
        if (fs::create_directory(folder, ec)) {
            break;
        }
        if (ec || n > 1000) {
            return Expected<fs::path>::Failure("cannot make '" + folder.string() +
                                               "': " + (ec ? ec.message() : "too many folders"));
        }
    }
    fs::permissions(folder, fs::perms::owner_all, ec);
    // The id first: files without the id they were tried with would tell nothing.
    if (auto s = engine::WriteFileDurably(
            folder / kKeptTriedId,
            std::span(reinterpret_cast<const std::uint8_t*>(triedId.data()), triedId.size()));
        !s) {
        return Expected<fs::path>::Failure(s.Error());
    }
    if (!preferenceCopy.empty()) {
        if (auto s = engine::WriteFileDurably(
                folder / kKeptPreferenceCopy,
                std::span(reinterpret_cast<const std::uint8_t*>(preferenceCopy.data()),
                          preferenceCopy.size()));
            !s) {
            return Expected<fs::path>::Failure(s.Error());
        }
    }
    for (const fs::path& file : files) {
        // Looks at the entry itself, not at what a link points to, so a dangling link is moved as
        // well.
        if (!fs::exists(fs::symlink_status(file, ec))) {
            continue;
        }
        // The file name is kept because KeptSaves::Files rebuilds the paths from the original
        // name.
        if (auto s = engine::MoveFileDurably(file, folder / file.filename()); !s) {
            return Expected<fs::path>::Failure(s.Error());
        }
    }
    return folder;
}

std::vector<KeptSaves> ListKeptSaves(const fs::path& dataFolder) {
    std::vector<KeptSaves> kept;
    std::error_code ec;
    // When the folder cannot be opened, for instance because nothing was ever kept aside, the
    // error code form gives an end iterator and the list comes back empty.
    for (const fs::directory_entry& entry :
         fs::directory_iterator(dataFolder / kKeptAsideFolder, ec)) {
        if (!entry.is_directory(ec)) {
            continue;
        }
        KeptSaves saves{entry.path(), {}};
        // A folder whose id cannot be read is still listed, with an empty triedId.
        if (auto id = engine::ReadAllText(entry.path() / kKeptTriedId, nullptr, kMaxTriedIdBytes)) {
            saves.triedId = std::move(*id);
        }
        kept.push_back(std::move(saves));
    }
    // Stamps sort by time; "-2" after the plain name of the same second.
    std::sort(kept.begin(), kept.end(), [](const KeptSaves& a, const KeptSaves& b) {
        const std::string x = a.folder.filename().string();
        const std::string y = b.folder.filename().string();
        // The search starts past the dash inside the stamp: "20261225-100000-2" is cut at index 15
        // to "20261225-100000", and a name without a suffix stays whole.
        const std::string xs = x.substr(0, x.find('-', 9));
        const std::string ys = y.substr(0, y.find('-', 9));
        if (xs != ys) {
            return xs > ys;
        }
        // Within one stamp the longer name has the higher number, so "-10" comes before "-9",
        // which plain text order would reverse.
        return x.size() != y.size() ? x.size() > y.size() : x > y;
    });
    return kept;
}

}  // namespace pallamore
