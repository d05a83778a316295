/*
 * Turns a folder of compiled data into a folder tree that a patcher can download from.
 * CollectDataFiles picks and names the files, and WriteContentHost checks them, then writes the
 * data, the list that describes it and the version documents that point to the list. Each document
 * is written after what it refers to, so a run that fails early leaves the existing version
 * documents untouched. Errors come back as a Status or Expected naming the path or value
 * concerned.
 */
#include "online/content/content_host.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <system_error>

#include "engine/system/file_system.hpp"
#include "platform/network/content_files.hpp"

namespace pallamore {

namespace fs = std::filesystem;

namespace {

// These names serve both as paths on disk and as parts of the URLs in the documents, so the two
// stay in agreement.
constexpr const char* kListName = "list.json";
constexpr const char* kFilesFolder = "files";
// The name the game-data loader asks the patch list for.
constexpr const char* kGameDataName = "gamedata_v6.pb";

std::string Join(const std::string& base, const std::string& path) {
    if (base.empty()) {
        return path;
    }
    // Trailing slashes are cut so that exactly one separates the parts: "host//" and "list.json"
    // give "host/list.json". A base made of slashes alone finds no other character and gives
    // "/list.json".
    const std::size_t end = base.find_last_not_of('/');
    return base.substr(0, end == std::string::npos ? 0 : end + 1) + "/" + path;
}

// A host is served to others (a web server's user, other accounts): its folders are open to
// everyone for reading (0755), its files readable by everyone (0644).
constexpr fs::perms kFolderMode = fs::perms(0755);
constexpr fs::perms kFileMode = fs::perms(0644);

// Makes the folder (and those above it that are missing) readable by everyone; a folder that was
// there before keeps its rights.
Status MakeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return Status::Success();
    }
    // The recursion climbs until it meets an existing folder, an empty parent or a root, which is
    // its own parent. With only "out" present, "out/app/version" makes "out/app" first and then
    // "version" in it.
    if (!folder.parent_path().empty() && folder.parent_path() != folder) {
        if (Status parent = MakeFolder(folder.parent_path()); !parent) {
            return parent;
        }
    }
    // create_directory also returns false, without an error, when the folder has appeared since
    // the test above; that is not a failure.
    if (!fs::create_directory(folder, ec) && ec) {
        return Status::Failure(folder.string() + ": " + ec.message());
    }
    // The process umask can narrow the rights a new folder gets, so they are set explicitly.
    fs::permissions(folder, kFolderMode, fs::perm_options::replace, ec);
    if (ec) {
        return Status::Failure(folder.string() + ": " + ec.message());
    }
    return Status::Success();
}

template <class Content>
Status Write(const fs::path& path, const Content& content) {
    if (Status folder = MakeFolder(path.parent_path()); !folder) {
        return folder;
    }
    const pallamore::Status written = engine::AtomicReplaceFile(path, content);
    if (!written) {
        return Status::Failure(path.string() + ": " + written.Error());
    }
    std::error_code ec;
    // The rights are set once the new content is in place, so a failure here is reported although
    // the file has already been replaced.
    fs::permissions(path, kFileMode, fs::perm_options::replace, ec);
    return ec ? Status::Failure(path.string() + ": " + ec.message()) : Status::Success();
}

}  // namespace

std::vector<std::string> VersionDocumentNames(const std::string& cmsId) {
    // The marker may stand anywhere in the id, and "_ios" is tested first, so an id with both
    // markers gets the iOS names. "game_ios" gives "game_ios_iphone" and "game_ios_ipad"; plain
    // "game" gives "game_".
    if (cmsId.find("_ios") != std::string::npos) {
        return {cmsId + "_iphone", cmsId + "_ipad"};
    }
    if (cmsId.find("_android") != std::string::npos) {
        return {cmsId + "_gals", cmsId + "_galtab"};
    }
    return {cmsId + "_"};
}

Status WriteContentHost(const fs::path& folder, const std::vector<HostFile>& files,
                        const ContentHostOptions& options) {
    // Names and id are all checked before the first write, so a rejected input leaves the folder
    // as it was.
    std::set<std::string, std::less<>> names;
    for (const HostFile& file : files) {
        if (!IsSafeStoredName(file.name)) {
            return Status::Failure("\"" + file.name + "\" is not a plain file name");
        }
        if (!names.insert(file.name).second) {
            return Status::Failure("the file name \"" + file.name + "\" is given twice");
        }
    }
    // An empty id has to be caught here: it would otherwise form the document name "_".
    if (options.cmsId.empty()) {
        return Status::Failure("no content-service id");
    }
    // The id names the version documents: it may not lead out of their folder.
    for (const std::string& name : VersionDocumentNames(options.cmsId)) {
        if (!IsSafeStoredName(name)) {
            return Status::Failure("the content-service id \"" + options.cmsId +
                                   "\" is not a plain file name");
        }
    }

    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Files from an earlier run that are no longer in `files` stay on disk; they just drop out of
    // the new list.
    for (const HostFile& file : files) {
        const std::string relative = std::string(kFilesFolder) + "/" + file.name;
        if (Status status =
                Write(folder / kFilesFolder / file.name, std::span<const std::uint8_t>(file.bytes));
            !status) {
            return status;
        }
        list.push_back({{"md5", Md5Hex(file.bytes)},
                        {"name", file.name},
                        {"url", Join(options.baseUrl, relative)},
                        {"size", file.bytes.size()},
                        {"version", 1}});
    }
    nlohmann::ordered_json listDocument;
    // The object under "data" has the shape ParseFileList accepts: a "file" key holding an array.
    listDocument["data"]["file"] = std::move(list);
    if (Status status = Write(folder / kListName, std::string_view(listDocument.dump(2)));
        !status) {
        return status;
    }

    nlohmann::ordered_json version;
    version["listdata"]["url"] = Join(options.baseUrl, kListName);
    const std::string versionText = version.dump(2);
    for (const std::string& name : VersionDocumentNames(options.cmsId)) {
        if (Status status = Write(folder / "app" / "version" / name, std::string_view(versionText));
            !status) {
            return status;
        }
    }
    return Status::Success();
}

Expected<std::vector<HostFile>> CollectDataFiles(const fs::path& commonData) {
    using Result = Expected<std::vector<HostFile>>;
    std::vector<HostFile> files;
    std::error_code ec;
    fs::directory_iterator it(commonData, ec);
    if (ec) {
        return Result::Failure(commonData.string() + ": " + ec.message());
    }
    bool hasGameData = false;
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with(".pb")) {
            continue;
        }
        // Both spellings are listed under kGameDataName. A folder holding both gives two entries
        // with the same name, which WriteContentHost refuses as a repeat.
        const bool gameData = name == "gamedata.pb" || name == kGameDataName;
        if (!gameData && !name.starts_with("string")) {
            continue;
        }
        std::string error;
        auto bytes = engine::ReadAllBytes(entry.path(), &error);
        // One unreadable file fails the whole collection, so the result does not silently lack a
        // table.
        if (!bytes) {
            return Result::Failure(entry.path().string() + ": " + error);
        }
        hasGameData = hasGameData || gameData;
        files.push_back({gameData ? kGameDataName : name, std::move(*bytes)});
    }
    if (!hasGameData) {
        return Result::Failure(commonData.string() + " holds no gamedata.pb");
    }
    // Directory iteration has no defined order; sorting makes the same folder give the same list
    // each time.
    std::sort(files.begin(), files.end(),
              [](const HostFile& a, const HostFile& b) { return a.name < b.name; });
    return files;
}

}  // namespace pallamore
