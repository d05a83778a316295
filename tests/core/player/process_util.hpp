#pragma once

// Runs outside programs for the peer tests without a shell (arguments are passed as they are).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace pallamore::testing {

// Runs `argv` with stdin from `in` (or /dev/null) and stdout into `out` (or /dev/null); the exit
// code, or -1 when the program could not be started.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& in = {},
                      const std::filesystem::path& out = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.empty() ? "/dev/null" : in.c_str(), O_RDONLY,
                                     0);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True when the program can be found on the PATH.
inline bool HaveProgram(const std::string& name) {
    return RunProgram({"sh", "-c", "command -v \"$0\"", name}) == 0;
}

}  // namespace pallamore::testing
