// pallamore-chat-server: the game's chat server (see README.md, "Chat server").
#include <cstdio>
#include <string>
#include <vector>

#include "tools/chat-server/chat_server.hpp"

int main(int argc, char** argv) {
    using namespace pallamore::chatserver;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(ServerUsage().c_str(), stdout);
        return 0;
    }
    std::string error;
    std::optional<ServerOptions> options = ParseServerOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "pallamore-chat-server: %s\n%s", error.c_str(), ServerUsage().c_str());
        return 2;
    }
    ChatServer server(*options);
    if (!server.Start(error)) {
        std::fprintf(stderr, "pallamore-chat-server: %s\n", error.c_str());
        return 1;
    }
    // The stop signals are caught before anyone hears that the server is ready.
    server.HandleStopSignals();
    std::printf("listening on %s\n", server.BoundAddress().c_str());
    std::fflush(stdout);
    server.Run(true);
    return 0;
}
