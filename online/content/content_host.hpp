#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/status.hpp"

namespace pallamore {

// One data file as the content host serves it.
struct HostFile {
    std::string name;  // the listed name, a plain file name ("gamedata_v6.pb")
    std::vector<std::uint8_t> bytes;
};

struct ContentHostOptions {
    // Where the host will be reached ("https://fs.example.com/pallamore"). Empty: the documents
    // carry URLs relative to the host ("list.json", "files/gamedata_v6.pb"), which the patcher
    // resolves against the host it was pointed at, so the folder can be served from anywhere.
    std::string baseUrl;
    // The build's content-service id: the version document is written under every name the
    // patcher forms from it ("app/version/<cmsId>_<word>").
    std::string cmsId;
};

// The names under "app/version/" that the patcher asks for with this content-service id: the
// phone and tablet words of an "_android" or "_ios" id, else the bare "<cmsId>_".
std::vector<std::string> VersionDocumentNames(const std::string& cmsId);

// Writes a whole content host into `folder`: the version document(s) under app/version/, the
// list document "list.json" (each file's MD5, name, URL, size) and every file under "files/".
// Every file is replaced atomically; a name that is not a plain file name, or a repeated one,
// fails before anything is written. The host is meant to be served by others: its files are
// readable by everyone (0644), the folders it makes open to everyone (0755).
Status WriteContentHost(const std::filesystem::path& folder, const std::vector<HostFile>& files,
                        const ContentHostOptions& options);

// The game's data files in a folder of compiled content (the build's assets/CommonData or the
// output of `pallamore-data build`): the game data (listed as "gamedata_v6.pb"), the string
// tables "string.<lang>.pb" and "string_forbidden.pb", in name order.
Expected<std::vector<HostFile>> CollectDataFiles(const std::filesystem::path& commonData);

}  // namespace pallamore
