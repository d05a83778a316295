#pragma once

// Files that the user running the game may not read, whoever runs the tests. A test prepares a
// folder as the game's user would find it, marks some files as another user's (ForeignFile),
// and runs the game's code in a child process as the game's user (RunAsGameUser). Run as root,
// whom no file's rights stop, the game's user is the unprivileged "nobody" (65534), who owns the
// folder while the foreign files stay root's with rights rw-------; run as anyone else, the
// game's user is that user, and a foreign file is one whose rights they have taken away
// (---------).

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace pallamore::testing {

inline constexpr uid_t kUnprivilegedId = 65534;

inline bool RunningAsRoot() {
    return ::geteuid() == 0;
}

// Hands `folder` and everything in it to the game's user.
inline void GiveToGameUser(const std::filesystem::path& folder) {
    if (!RunningAsRoot()) {
        return;
    }
    std::error_code ec;
    (void)::chown(folder.c_str(), kUnprivilegedId, kUnprivilegedId);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec)) {
        (void)::lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId);
    }
}

// Makes `path` a file the game's user may not read (after GiveToGameUser).
inline void ForeignFile(const std::filesystem::path& path) {
    if (RunningAsRoot()) {
        (void)::chown(path.c_str(), 0, 0);
        (void)::chmod(path.c_str(), 0600);
    } else {
        (void)::chmod(path.c_str(), 0);
    }
}

// Gives a foreign file back to the game's user (the folder fixed by hand).
inline void OwnFileAgain(const std::filesystem::path& path) {
    if (RunningAsRoot()) {
        (void)::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId);
    }
    (void)::chmod(path.c_str(), 0600);
}

// Runs `body` in a child process as the game's user; its failures are reported there and the
// result says whether it ended without any.
inline ::testing::AssertionResult RunAsGameUser(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        return ::testing::AssertionFailure() << "cannot fork";
    }
    if (child == 0) {
        if (RunningAsRoot() && (::setgroups(0, nullptr) != 0 || ::setgid(kUnprivilegedId) != 0 ||
                                ::setuid(kUnprivilegedId) != 0)) {
            std::fprintf(stderr, "cannot become the unprivileged user\n");
            ::_exit(3);
        }
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        // No exit handlers: the parent's objects are the parent's to end.
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return ::testing::AssertionFailure() << "cannot wait for the child";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure()
               << "the game's user saw failures (status " << status << ", see above)";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pallamore::testing
