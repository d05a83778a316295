#pragma once

// Runs a shell command line in a test and keeps what it printed and how it ended.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pallamore::testing {

struct CommandRun {
    int exitCode = -1;   // -1: did not start, or did not end by itself
    std::string output;  // what it wrote to its standard output (add "2>&1" for both streams)
};

// `word` as one shell word, whatever it holds.
inline std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace pallamore::testing
