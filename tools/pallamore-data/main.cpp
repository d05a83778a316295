// pallamore-data: the content tool. Compiles the authored content into the game's data files,
// checks it, and prints or writes any record of the data model as JSON for support and tests.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/system/file_system.hpp"
#include "online/content/content_host.hpp"
#include "tools/pallamore-data/compile.hpp"
#include "tools/pallamore-data/content.hpp"
#include "tools/pallamore-data/pictures.hpp"
#include "tools/pallamore-data/record_json.hpp"

namespace {

namespace fs = std::filesystem;
using pallamore::content::Json;

// Goes to stderr so that stdout carries nothing but the JSON that decode prints. The exit status 2
// marks a wrong command line, apart from the 1 that the Run functions return when the work itself
// fails.
int Usage() {
    std::cerr
        << "usage:\n"
           "  pallamore-data build CONTENT_DIR OUT_DIR [--assets ASSETS_DIR] [--templates "
           "RES_DIR] [--art ART_DIR]\n"
           "      writes OUT_DIR/gamedata.pb, OUT_DIR/string.<lang>.pb, "
           "OUT_DIR/string_forbidden.pb\n"
           "  pallamore-data check CONTENT_DIR [--assets ASSETS_DIR] [--templates RES_DIR] [--art "
           "ART_DIR]\n"
           "      ART_DIR (default CONTENT_DIR/art): the SVG drawing of every picture\n"
           "  pallamore-data publish CONTENT_OR_ASSETS OUT_DIR [--base-url URL] [--cms-id "
           "ID]\n"
           "      writes a content host: OUT_DIR/app/version/<ID>_..., OUT_DIR/list.json "
           "(MD5 of\n"
           "      every file), OUT_DIR/files/*.pb; URLs relative to the host unless "
           "--base-url\n"
           "  pallamore-data decode TYPE FILE        prints the record as JSON\n"
           "  pallamore-data encode TYPE JSON_FILE OUT_FILE\n";
    return 2;
}

// Turns a failed read into false and leaves `out` as it was; the caller prints the message, since
// it knows what the file was for.
bool ReadBytes(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::optional<engine::Bytes> bytes = engine::ReadAllBytes(path);
    if (!bytes) {
        return false;
    }
    out = std::move(*bytes);
    return true;
}

using OutputFiles = std::vector<std::pair<fs::path, const std::vector<std::uint8_t>*>>;

// Writes every file to a temporary one beside it first and moves them all in place only once
// each is written, so that a reader never sees a half-written file and a failed write (a full
// disk, a folder in a file's place) leaves every old file as it was.
bool WriteAtomically(const OutputFiles& files, std::string& error) {
    // temps[i] is the temporary file of files[i], because both loops run in the order of `files`.
    // The list holds pointers to the bytes, not copies, so the caller must keep the buffers alive
    // until this returns.
    std::vector<fs::path> temps;
    const auto removeTemps = [&temps] {
        for (const fs::path& temp : temps) {
            std::error_code ignored;
            fs::remove(temp, ignored);
        }
    };
    for (const auto& [path, bytes] : files) {
        std::error_code ec;
        // Tested before anything is moved, since a rename onto a folder would fail only in the
        // second loop. A path that doesn't exist yet gives false here and goes on.
        if (fs::is_directory(path, ec)) {
            error = path.string() + ": is a folder";
            removeTemps();
            return false;
        }
        // The temporary file sits in the target's own folder, because a rename can't cross file
        // systems. The process id keeps two runs at the same time apart: process 4711 writes
        // gamedata.pb to gamedata.pb.tmp4711.
        const fs::path temp = path.string() + ".tmp" + std::to_string(::getpid());
        // Noted before the file is opened, so that removeTemps also clears one whose opening or
        // writing fails halfway.
        temps.push_back(temp);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = temp.string() + ": cannot be created";
            removeTemps();
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes->data()),
                  static_cast<std::streamsize>(bytes->size()));
        // Closing flushes what the stream still buffers, so a full disk may show up only here. The
        // state is therefore tested after the close and not right after the write.
        out.close();
        if (!out) {
            error = temp.string() + ": write failed";
            removeTemps();
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::error_code ec;
        // On POSIX a rename replaces an existing target in one step, so a reader finds either the
        // old file or the new one.
        fs::rename(temps[i], files[i].first, ec);
        if (ec) {
            error = files[i].first.string() + ": " + ec.message();
            // The entries before i have been moved and no longer exist under their temporary
            // names. If the second of three renames fails (i = 1), temps[0] is dropped from the
            // list and the other two are removed.
            temps.erase(temps.begin(), temps.begin() + static_cast<std::ptrdiff_t>(i));
            removeTemps();
            return false;
        }
    }
    return true;
}

// Splits off "<option> DIR" from the arguments.
std::optional<fs::path> TakeFolder(std::vector<std::string>& args, std::string_view option,
                                   bool& bad) {
    std::optional<fs::path> folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Takes the first match only. A second "--assets X" stays in the arguments and counts as
        // two positional ones, which the size tests in main then see.
        if (args[i] == option) {
            if (i + 1 >= args.size()) {
                // The option came last, without a value. `bad` is set here and not cleared by a
                // later call, so main can take five options in a row and test it once.
                bad = true;
                return std::nullopt;
            }
            folder = args[i + 1];
            // Removes the option and its value together, so that options may stand anywhere:
            // "build --art A C OUT" leaves C and OUT, the same as "build C OUT --art A".
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    return folder;
}

// LoadContent stops at its first fault by throwing, which main reports. The problems CheckContent
// finds come back as a list and are printed one per line, so one run shows them together. Content
// without problems prints nothing and returns 0.
int RunCheck(const fs::path& contentDir, const pallamore::content::CheckOptions& options) {
    const auto content = pallamore::content::LoadContent(contentDir);
    const auto problems = pallamore::content::CheckContent(content, options);
    for (const std::string& problem : problems) {
        std::cerr << problem << "\n";
    }
    if (!problems.empty()) {
        std::cerr << problems.size() << " problem(s) in " << contentDir.string() << "\n";
        return 1;
    }
    return 0;
}

// Compiles in memory first and touches the output folder afterwards, so content that makes the
// loading or compiling throw leaves the old data files alone.
int RunBuild(const fs::path& contentDir, const fs::path& outDir,
             const pallamore::content::CheckOptions& options) {
    const auto content = pallamore::content::LoadContent(contentDir);
    const auto output = pallamore::content::BuildContent(content, options);
    std::error_code ec;
    // An existing folder is no error here; missing parent folders are created too.
    fs::create_directories(outDir, ec);
    if (ec) {
        std::cerr << outDir.string() << ": " << ec.message() << "\n";
        return 1;
    }
    // Holds addresses inside `output`, which must therefore stay alive and unchanged until
    // WriteAtomically has returned. The loop binds by reference for the same reason: a copy of
    // `bytes` would be gone after its turn. The language "en" gives string.en.pb.
    OutputFiles files;
    files.emplace_back(outDir / "gamedata.pb", &output.gameData);
    for (const auto& [language, bytes] : output.strings) {
        files.emplace_back(outDir / ("string." + language + ".pb"), &bytes);
    }
    files.emplace_back(outDir / "string_forbidden.pb", &output.forbidden);
    std::string error;
    if (!WriteAtomically(files, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

// The data files of CONTENT_OR_ASSETS: a build's assets folder (CommonData/), a folder of
// compiled data files, or the authored content (compiled first).
std::optional<std::vector<pallamore::HostFile>> DataFilesOf(
    const fs::path& input, const pallamore::content::CheckOptions& options) {
    std::error_code ec;
    // The order decides which data wins when both places have a gamedata.pb: the one in
    // CommonData. If neither has one, the input is taken for authored content and compiled below.
    // With `ec` passed, a missing path counts as "not a file" instead of throwing.
    for (const fs::path& folder : {input / "CommonData", input}) {
        if (fs::is_regular_file(folder / "gamedata.pb", ec)) {
            auto files = pallamore::CollectDataFiles(folder);
            if (!files) {
                // The message is printed here, so an empty result tells RunPublish that the
                // failure has been reported.
                std::cerr << files.Error() << "\n";
                return std::nullopt;
            }
            return std::move(files).Value();
        }
    }
    const auto content = pallamore::content::LoadContent(input);
    const auto output = pallamore::content::BuildContent(content, options);
    std::vector<pallamore::HostFile> files;
    // The compiled game data is listed as gamedata_v6.pb here, while RunBuild writes the same
    // bytes as gamedata.pb. The bytes are copied into the list, since `output` ends with this
    // function.
    files.push_back({"gamedata_v6.pb", output.gameData});
    for (const auto& [language, bytes] : output.strings) {
        files.push_back({"string." + language + ".pb", bytes});
    }
    files.push_back({"string_forbidden.pb", output.forbidden});
    return files;
}

// Gathers the data files first and writes the host only when that worked. Without --base-url, main
// passes an empty baseUrl, for which the usage text promises URLs relative to the host.
int RunPublish(const fs::path& input, const fs::path& outDir, const std::string& baseUrl,
               const std::string& cmsId, const pallamore::content::CheckOptions& options) {
    auto files = DataFilesOf(input, options);
    if (!files) {
        return 1;
    }
    pallamore::ContentHostOptions host;
    host.baseUrl = baseUrl;
    host.cmsId = cmsId;
    if (pallamore::Status written = pallamore::WriteContentHost(outDir, *files, host); !written) {
        std::cerr << written.Error() << "\n";
        return 1;
    }
    return 0;
}

// The type name is handed on unchecked; DecodeToJson answers an unknown one with an error, which
// is printed like a decoding fault, behind the file name.
int RunDecode(const std::string& type, const fs::path& file) {
    std::vector<std::uint8_t> bytes;
    if (!ReadBytes(file, bytes)) {
        std::cerr << file.string() << ": cannot be read\n";
        return 1;
    }
    auto json = pallamore::content::DecodeToJson(type, bytes);
    if (!json) {
        std::cerr << file.string() << ": " << json.Error() << "\n";
        return 1;
    }
    std::cout << json->dump(2) << "\n";
    return 0;
}

// The way back from RunDecode: parses the JSON, converts it to the record named by `type` and
// writes the bytes. The output file is touched last, so a fault in the JSON leaves an old one as
// it was.
int RunEncode(const std::string& type, const fs::path& jsonFile, const fs::path& outFile) {
    std::vector<std::uint8_t> text;
    if (!ReadBytes(jsonFile, text)) {
        std::cerr << jsonFile.string() << ": cannot be read\n";
        return 1;
    }
    Json json;
    try {
        json = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        std::cerr << jsonFile.string() << ": malformed JSON: " << error.what() << "\n";
        return 1;
    }
    auto bytes = pallamore::content::EncodeFromJson(type, json);
    if (!bytes) {
        std::cerr << jsonFile.string() << ": " << bytes.Error() << "\n";
        return 1;
    }
    std::string error;
    // The list of one file lives in this expression and points at `bytes`, which outlives the
    // call.
    if (!WriteAtomically({{outFile, &*bytes}}, error)) {
        std::cerr << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage();
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        bool bad = false;
        pallamore::content::CheckOptions options;
        // The options are taken out before any command is looked at, so that args then holds just
        // the positional arguments and its size can be tested.
        options.assets = TakeFolder(args, "--assets", bad);
        options.templates = TakeFolder(args, "--templates", bad);
        options.art = TakeFolder(args, "--art", bad);
        // These two aren't folders, but they share TakeFolder and are turned back into strings for
        // RunPublish.
        const std::optional<fs::path> baseUrl = TakeFolder(args, "--base-url", bad);
        const std::optional<fs::path> cmsId = TakeFolder(args, "--cms-id", bad);
        if (bad) {
            return Usage();
        }
        // An --art on the command line comes before the default. The test for empty arguments
        // guards args[0], since the number of arguments is checked further down.
        if ((command == "build" || command == "check") && !args.empty() && !options.art) {
            // The drawings live in the content folder: checked whenever it has them.
            std::error_code ec;
            if (fs::is_directory(pallamore::content::ArtFolder(args[0]), ec)) {
                options.art = pallamore::content::ArtFolder(args[0]);
            }
        }
        if (command == "build" && args.size() == 2) {
            return RunBuild(args[0], args[1], options);
        }
        if (command == "publish" && args.size() == 2) {
            return RunPublish(args[0], args[1], baseUrl ? baseUrl->string() : "",
                              cmsId ? cmsId->string() : PALLAMORE_CMS_ID, options);
        }
        // The commands tested from here on take neither --base-url nor --cms-id, so either of them
        // leads to the usage text.
        const bool hostOptions = baseUrl || cmsId;
        if (hostOptions) {
            return Usage();
        }
        if (command == "check" && args.size() == 1) {
            return RunCheck(args[0], options);
        }
        // decode and encode work on single files and use no content folder; a folder option with
        // them is answered with the usage text.
        const bool plain = !options.assets && !options.templates && !options.art;
        if (command == "decode" && args.size() == 2 && plain) {
            return RunDecode(args[0], args[1]);
        }
        if (command == "encode" && args.size() == 3 && plain) {
            return RunEncode(args[0], args[1], args[2]);
        }
        // Reached by an unknown command and by a known one with the wrong number of arguments.
        return Usage();
    } catch (const pallamore::content::ContentError& error) {
        // ContentError derives from std::exception, so its handler must stand first. Its message
        // carries the location and gets no prefix; a message that already ends in a line break
        // doesn't get a second one.
        std::cerr << error.what() << (std::string(error.what()).ends_with("\n") ? "" : "\n");
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "pallamore-data: " << error.what() << "\n";
        return 1;
    }
}
