/*
 * Turns the command line into a ServerOptions, or into nothing plus a reason in `error`.
 * ParseServerOptions walks the arguments as flag and value pairs and looks each flag up in a table
 * of setters, which check the value through the small parsers above it and write it into one local
 * ServerOptions. Those parsers assign their output only after the whole text has passed, so a
 * refused value leaves the earlier setting as it was. Options that are not given keep the defaults
 * of the struct, and the three required ones are checked after the walk.
 */
#include "tools/chat-server/server_options.hpp"

#include <charconv>
#include <functional>
#include <map>

namespace pallamore::chatserver {

std::string ServerUsage() {
    return "usage: pallamore-chat-server --listen ADDR:PORT --cert PEM --key PEM [--redis URL]\n"
           "       [--content DIR] [--threads N]\n"
           "       [--max-members N] [--max-channels N] [--max-connections N]\n"
           "       [--max-connections-per-address N] [--max-message-bytes N]\n"
           "       [--max-queue-bytes N] [--handshake-timeout-seconds N]\n"
           "       [--idle-timeout-seconds N] [--chat-rate N/S] [--announcement-rate N/S]\n"
           "       [--room-rate N/S] [--join-rate N/S] [--ping-rate N/S] [--frame-rate N/S]\n"
           "       [--repeat-window-seconds N] [--liveness-seconds N] [--redis-timeout-ms N]\n";
}

namespace {

// Accepts a decimal number only when it fills the whole text and lies in min..max, both included.
// Trailing characters, as in "12x", leave ptr short of the end, and a number too large for T comes
// back as an error in ec rather than wrapped.
template <typename T>
bool ParseNumber(std::string_view text, T& out, T min, T max) {
    T value{};
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || value < min ||
        value > max) {
        return false;
    }
    out = value;
    return true;
}

template <typename T>
bool ParsePositive(std::string_view text, T& out, T max) {
    return ParseNumber(text, out, T{1}, max);
}

// Splits at the first slash: "3/5" gives count 3 and seconds 5, while "3/5/2" fails because "5/2"
// is not a whole number. Neither part may be zero, which also keeps Rate::PerSecond from dividing
// by zero.
bool ParseRate(std::string_view text, Rate& out) {
    const std::size_t slash = text.find('/');
    Rate rate;
    if (slash == std::string_view::npos ||
        !ParsePositive(text.substr(0, slash), rate.count, 1000000) ||
        !ParsePositive(text.substr(slash + 1), rate.seconds, 86400)) {
        return false;
    }
    out = rate;
    return true;
}

bool ParseListen(const std::string& value, ServerOptions& options) {
    // The last colon separates the port, so the colons inside an IPv6 address stay with the host:
    // "[::1]:8443" gives "::1" and 8443.
    const std::size_t colon = value.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    std::string host = value.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    std::uint16_t port = 0;
    // Port 0 is valid here, so this calls ParseNumber directly instead of ParsePositive.
    if (host.empty() || !ParseNumber(std::string_view(value).substr(colon + 1), port,
                                     std::uint16_t{0}, std::uint16_t{65535})) {
        return false;
    }
    options.listenAddress = host;
    options.listenPort = port;
    return true;
}

// "redis://host[:port]". A user, password or database is refused: the server does not sign in
// to Redis, and its relays reach every database of that Redis alike.
bool ParseRedis(const std::string& value, ServerOptions& options) {
    constexpr std::string_view kScheme = "redis://";
    if (!value.starts_with(kScheme)) {
        return false;
    }
    std::string_view rest = std::string_view(value).substr(kScheme.size());
    // One trailing slash is tolerated. It has to go before the search below, which refuses any
    // slash that is left.
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    if (rest.find_first_of("/@?#") != std::string_view::npos) {
        return false;
    }
    std::string_view host = rest;
    std::optional<std::string_view> port;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = rest.substr(1, close - 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            port = after.substr(1);
        }
    } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) {
            return false;  // an IPv6 address goes in brackets
        }
    }
    int number = 6379;
    if (host.empty() || (port && !ParsePositive(*port, number, 65535))) {
        return false;
    }
    options.redisHost = std::string(host);
    options.redisPort = number;
    return true;
}

}  // namespace

std::optional<ServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    ServerOptions o;
    // Tracked apart from the options because listenAddress has a default and port 0 is a legal
    // choice, so neither can show that --listen was given.
    bool haveListen = false;
    using Setter = std::function<bool(const std::string&)>;
    // The setters made here hold references to fields of `o`, so they may be called only while `o`
    // exists; the table is local to this function for that reason too.
    auto text = [](std::string& field) -> Setter {
        return [&field](const std::string& v) {
            field = v;
            return true;
        };
    };
    // ParsePositive deduces one T from both the field and the maximum, so their types must match
    // exactly: the std::size_t fields need a std::size_t limit, the int fields a plain int.
    auto positive = [](auto& field, auto max) -> Setter {
        return [&field, max](const std::string& v) { return ParsePositive(v, field, max); };
    };
    auto rate = [](Rate& field) -> Setter {
        return [&field](const std::string& v) { return ParseRate(v, field); };
    };
    const std::map<std::string, Setter, std::less<>> setters = {
        {"--listen", [&](const std::string& v) { return haveListen = ParseListen(v, o); }},
        {"--cert", text(o.certFile)},
        {"--key", text(o.keyFile)},
        {"--redis", [&](const std::string& v) { return ParseRedis(v, o); }},
        {"--content", text(o.contentDir)},
        {"--threads", positive(o.threads, 64)},
        {"--max-members", positive(o.maxMembers, 100000)},
        {"--max-channels", positive(o.maxChannels, 9999)},
        {"--max-connections", positive(o.maxConnections, 1000000)},
        {"--max-connections-per-address", positive(o.maxConnectionsPerAddress, 1000000)},
        {"--max-message-bytes", positive(o.maxMessageBytes, std::size_t{1} << 20)},
        {"--max-queue-bytes", positive(o.maxQueueBytes, std::size_t{1} << 30)},
        {"--handshake-timeout-seconds", positive(o.handshakeTimeoutSeconds, 3600)},
        {"--idle-timeout-seconds", positive(o.idleTimeoutSeconds, 86400)},
        {"--chat-rate", rate(o.chatRate)},
        {"--announcement-rate", rate(o.announcementRate)},
        {"--room-rate", rate(o.roomRate)},
        {"--join-rate", rate(o.joinRate)},
        {"--ping-rate", rate(o.pingRate)},
        {"--frame-rate", rate(o.frameRate)},
        {"--repeat-window-seconds", positive(o.repeatWindowSeconds, 86400)},
        {"--liveness-seconds", positive(o.livenessSeconds, 3600)},
        {"--redis-timeout-ms", positive(o.redisTimeoutMs, 600000)},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        auto setter = setters.find(flag);
        if (setter == setters.end()) {
            error = "unknown option " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        // Steps onto the value, so the loop's own increment lands on the next flag. A flag given
        // twice runs its setter twice, and the later value stands.
        const std::string& value = args[++i];
        if (!setter->second(value)) {
            // A Redis URL may carry a password: it is not repeated.
            error = flag == "--redis"
                        ? "bad value for --redis (redis://host[:port]; a user, password or "
                          "database is not supported)"
                        : "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    // An empty value for --cert or --key passes its setter but counts as not given here.
    if (!haveListen || o.certFile.empty() || o.keyFile.empty()) {
        error = "--listen, --cert and --key are required";
        return std::nullopt;
    }
    return o;
}

}  // namespace pallamore::chatserver
