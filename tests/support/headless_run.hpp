#pragma once

// One headless run of the game executable in a test: the game's own options, any further ones,
// and the environment it starts with, turned into a shell command for RunCommand.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_command.hpp"

namespace pallamore::testing {

// Every member has a default, so that a designated initializer names only what a run needs.
struct HeadlessRun {
    std::string binary{};
    int frames = 0;
    std::string dataDir{};     // --data-dir, when not empty
    std::string script{};      // --script, when not empty
    std::string screenshot{};  // --screenshot, when not empty
    std::vector<std::string> extraArgs{};
    // Variables set for the run. The tests' dummy audio driver is always taken away: a headless
    // run chooses its own silent one.
    std::vector<std::pair<std::string, std::string>> env{};
    int timeoutSeconds = 0;  // > 0: stopped after that long (exit code 124)

    // The program's words, the binary first.
    std::vector<std::string> Arguments() const {
        std::vector<std::string> args{binary, "--headless", "--frames", std::to_string(frames)};
        const std::pair<const char*, const std::string*> paths[] = {
            {"--data-dir", &dataDir}, {"--script", &script}, {"--screenshot", &screenshot}};
        for (const auto& [option, value] : paths) {
            if (!value->empty()) {
                args.insert(args.end(), {option, *value});
            }
        }
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        return args;
    }

    // The shell command: every word quoted, the standard error joined to the output.
    std::string Command() const {
        std::string command = "env -u SDL_AUDIODRIVER";
        for (const auto& [name, value] : env) {
            command += " " + ShellQuote(name + "=" + value);
        }
        if (timeoutSeconds > 0) {
            command += " timeout " + std::to_string(timeoutSeconds);
        }
        for (const std::string& word : Arguments()) {
            command += " " + ShellQuote(word);
        }
        return command + " 2>&1";
    }

    CommandRun Run() const { return RunCommand(Command()); }
};

}  // namespace pallamore::testing
