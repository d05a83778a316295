/*
 * Reads a patch list from JSON, checks it against the platform's limits and turns it into the list
 * handed to a downloader. ParseFileList rejects a wrong overall shape but keeps entries with
 * absent fields, so that CheckFileList can say which entry lacks what. MakeDownloadList checks
 * nothing itself, so a list from outside has to pass CheckFileList first.
 */
#include "online/content/file_list.hpp"

#include <nlohmann/json.hpp>
#include <set>

#include "platform/network/content_files.hpp"
#include "platform/properties/platform_settings.hpp"

namespace pallamore {

namespace {

std::optional<std::string> TextOf(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    // A value of another type counts as absent: an "md5" of 5 gives the same result as no "md5".
    if (it == entry.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

nlohmann::ordered_json ValueOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The name as a log can show it: control characters escaped.
std::string Printable(const std::string& name) {
    // The result includes the JSON quotes, and non-ASCII characters are escaped too. Invalid UTF-8
    // is replaced; by default dump would throw on it.
    return nlohmann::json(name).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace

Expected<std::vector<ListedFile>> ParseFileList(std::string_view document) {
    // With exceptions turned off, malformed text gives a discarded value, which the next test
    // turns into a Failure.
    const auto json = nlohmann::json::parse(document, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return Expected<std::vector<ListedFile>>::Failure("the file list is not a JSON object");
    }
    const auto files = json.find("file");
    if (files == json.end() || !files->is_array()) {
        return Expected<std::vector<ListedFile>>::Failure("the file list has no array \"file\"");
    }
    std::vector<ListedFile> entries;
    entries.reserve(files->size());
    for (const auto& entry : *files) {
        if (!entry.is_object()) {
            return Expected<std::vector<ListedFile>>::Failure(
                "the file list holds an entry that is not an object");
        }
        entries.push_back(
            {TextOf(entry, "name"), TextOf(entry, "md5"), TextOf(entry, "url"), ListedSize(entry)});
    }
    return entries;
}

Status CheckFileList(const std::vector<ListedFile>& files) {
    if (files.empty()) {
        return Status::Failure("the file list is empty");
    }
    const PlatformSettings& settings = PlatformSettings::Get();
    if (files.size() > settings.contentMaxFiles) {
        return Status::Failure("the file list names " + std::to_string(files.size()) +
                               " files, more than " + std::to_string(settings.contentMaxFiles));
    }
    std::uint64_t total = 0;  // never above the bound
    for (const ListedFile& file : files) {
        // A file without a size counts as 0, so the total covers declared sizes only.
        const std::uint64_t size = file.size.value_or(0);
        // Comparing with what is left avoids a sum that could wrap. With a bound of 100 and a
        // total of 70, a size of 30 passes and brings the total to 100, while 40 fails. As the
        // total never passes the bound, the subtraction cannot go below zero.
        if (size > settings.contentMaxBytes - total) {
            return Status::Failure("the listed files take more than " +
                                   std::to_string(settings.contentMaxBytes) + " bytes");
        }
        total += size;
    }
    std::set<std::string, std::less<>> seen;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ListedFile& file = files[i];
        const std::string where = "entry " + std::to_string(i + 1);
        // The name is tested first because the later messages print it. A missing "md5" is
        // accepted and becomes a null checksum in the download list.
        if (!file.name) {
            return Status::Failure(where + " has no text \"name\"");
        }
        if (!file.url) {
            return Status::Failure(where + " (" + Printable(*file.name) + ") has no text \"url\"");
        }
        if (!IsSafeStoredName(*file.name)) {
            return Status::Failure(where + " names " + Printable(*file.name) +
                                   ", which is not a plain file name");
        }
        // Names become local paths in the download list, so a repeated one would send two
        // downloads to the same place.
        if (!seen.insert(*file.name).second) {
            return Status::Failure(where + " repeats the name " + Printable(*file.name));
        }
    }
    return Status::Success();
}

std::string MakeDownloadList(const std::vector<ListedFile>& files) {
    nlohmann::ordered_json answer = nlohmann::ordered_json::array();
    for (const ListedFile& file : files) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        // Absent values are written as null, so each item has the same three keys in the same
        // order. The size is not passed on.
        item["checksum"] = ValueOrNull(file.md5);
        item["url"] = ValueOrNull(file.url);
        item["localpath"] = ValueOrNull(file.name);
        answer.push_back(std::move(item));
    }
    // Non-ASCII text stays as it is, and invalid UTF-8 is replaced instead of throwing. An empty
    // input gives "[]".
    return answer.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace pallamore
