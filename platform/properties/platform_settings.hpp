#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pallamore {

// Values of the platform library that a build or a test may change. Read on the main thread.
struct PlatformSettings {
    // The content host of the off-device patcher: versions are fetched from
    // "<contentScheme>://<prefix>.<contentDomain>/app/version/<cmsId>_<word>". The start value of
    // the domain is the environment variable PALLAMORE_CONTENT_DOMAIN when set, else
    // "content.pallamore.invalid", a name that never resolves: a build must configure it.
    std::string contentScheme = "https";
    std::string contentDomain;
    // A whole base URL of the content host ("https://fs.example.com/pallamore" or
    // "file:///usr/share/pallamore/content"); when set it takes the place of scheme, prefix and
    // domain: versions are fetched from "<contentBaseUrl>/app/version/<cmsId>_<word>". Only a
    // "file://" base lets the patcher read local files (listed URLs included); a web host's
    // documents can never make it read one. Start value: PALLAMORE_CONTENT_URL, else empty.
    std::string contentBaseUrl;
    // Folder (below the data folder) where the off-device patcher keeps downloaded files.
    std::string patchFolder = "patch";
    // Bounds of one content patch: the files a list may name and the bytes they may take
    // together. A list beyond either is refused before anything is fetched, and a download
    // stops at the byte bound whatever the list says.
    std::size_t contentMaxFiles = 256;
    std::uint64_t contentMaxBytes = 64u * 1024u * 1024u;
    // A content transfer fails once nothing has arrived for this long; a slow one that keeps
    // receiving goes on (no limit on a whole transfer, so any link fetches the content).
    long contentStallTimeoutMs = 15000;

    // The chat server "host[:port]" (port 443 when none), from PALLAMORE_CHAT_HOST; empty: no
    // chat server is configured and the chat stays unavailable. PALLAMORE_CHAT_CA names a PEM
    // file of extra certificate authorities trusted beside the system's store (for a private
    // authority); the server's certificate is always verified.
    std::string chatHost;
    std::string chatCaFile;

    // The web-log endpoint host ("http://<webLogHost>/q.php"); nothing sends to it here.
    std::string webLogHost;

    // Upper bound of the desktop analytics file before it is rotated once.
    std::uintmax_t analyticsMaxBytes = 1024u * 1024u;

    // Time-out of one HTTP attempt of the web client.
    long httpTimeoutMs = 5000;

    // Placeholder credentials of the game-service facade's test player (not real secrets, never
    // logged). Kept here instead of in code so a build can set its own.
    std::string gameServiceTestPrivateKey = "test-private-ky";
    std::string gameServiceTestPublicKey = "test-public-ky";

    static PlatformSettings& Get();
    // Back to the start values (tests).
    static void Reset();
};

}  // namespace pallamore
