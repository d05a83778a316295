// pallamore-chat-server under load on loopback: many TLS websocket clients in rooms sending at a
// fixed total rate; reports relay latency (p50, p99), server memory per connection (once all
// have joined, and again after the load) and lost messages, with one server and with two servers
// sharing rooms through a local redis-server. PALLAMORE_CHAT_BENCH_SECONDS sets the sending time
// (default 30; 3 with PALLAMORE_BENCH_QUICK, which also uses 200 clients).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "online/chat/chat_codec.hpp"
#include "tests/online/chat/chat_test_support.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using pallamore::ChatJson;

struct Load {
    int clients = 1000;
    int rooms = 100;
    int messagesPerSecond = 1000;
    int seconds = 30;
};

Load LoadFromEnvironment() {
    Load load;
    if (std::getenv("PALLAMORE_BENCH_QUICK") != nullptr) {
        load.clients = 200;
        load.rooms = 20;
        load.messagesPerSecond = 200;
        load.seconds = 3;
    }
    if (const char* s = std::getenv("PALLAMORE_CHAT_BENCH_SECONDS")) {
        load.seconds = std::clamp(std::atoi(s), 1, 600);
    }
    return load;
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return 0;
}

struct Stats {
    std::vector<double> latenciesMs;
    std::int64_t received = 0;
    int joined = 0;
    int failed = 0;
};

class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(net::io_context& io, ssl::context& ctx, Stats& stats, int room)
        : mWs(io, ctx), mStats(stats), mRoom(room) {}

    void Start(const tcp::endpoint& endpoint) {
        beast::get_lowest_layer(mWs).async_connect(
            endpoint, [self = shared_from_this()](const boost::system::error_code& ec) {
                if (ec) {
                    return self->Fail();
                }
                SSL_set1_host(self->mWs.next_layer().native_handle(), "127.0.0.1");
                X509_VERIFY_PARAM_set1_ip_asc(
                    SSL_get0_param(self->mWs.next_layer().native_handle()), "127.0.0.1");
                self->mWs.next_layer().async_handshake(
                    ssl::stream_base::client, [self](const boost::system::error_code& ec2) {
                        if (ec2) {
                            return self->Fail();
                        }
                        self->mWs.async_handshake("127.0.0.1",
                                                  "/socket.io/?EIO=4&transport=websocket",
                                                  [self](const boost::system::error_code& ec3) {
                                                      if (ec3) {
                                                          return self->Fail();
                                                      }
                                                      self->mWs.text(true);
                                                      self->Read();
                                                  });
                    });
            });
    }

    void Send(std::string frame) {
        mQueue.push_back(std::move(frame));
        if (mQueue.size() == 1) {
            Write();
        }
    }
    bool Joined() const { return mJoined; }
    void Close() { beast::get_lowest_layer(mWs).close(); }

  private:
    void Fail() { ++mStats.failed; }
    void Write() {
        mWs.async_write(
            net::buffer(mQueue.front()),
            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                if (ec) {
                    return;
                }
                self->mQueue.erase(self->mQueue.begin());
                if (!self->mQueue.empty()) {
                    self->Write();
                }
            });
    }
    void Read() {
        mWs.async_read(
            mBuffer, [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                if (ec) {
                    return;
                }
                self->OnFrame(beast::buffers_to_string(self->mBuffer.data()));
                self->mBuffer.consume(self->mBuffer.size());
                self->Read();
            });
    }
    void OnFrame(const std::string& text) {
        auto packet = pallamore::DecodeChatFrame(text, pallamore::ChatFrameLimits{});
        if (!packet) {
            return;
        }
        if (packet->eio == pallamore::EioKind::Open) {
            ChatJson join = ChatJson::object();
            join["appName"] = "pallamore";
            join["domain"] = "korea";
            char room[8];
            std::snprintf(room, sizeof room, "%04d", mRoom);
            join["room"] = room;
            join["identifier"] = std::to_string(reinterpret_cast<std::uintptr_t>(this) % 100000);
            join["name"] = "bench" + std::to_string(mRoom);
            Send(*pallamore::EncodeChatEvent("join", &join));
            return;
        }
        if (!packet->json) {
            return;
        }
        auto event = pallamore::ParseChatEvent(*packet->json);
        if (!event) {
            return;
        }
        if (event->name == "members" && !mJoined) {
            mJoined = true;
            ++mStats.joined;
        } else if (event->name == "chat") {
            const std::string msg = event->data.value("msg", "");
            const std::int64_t sent = std::atoll(msg.c_str());
            mStats.latenciesMs.push_back(static_cast<double>(NowNs() - sent) / 1e6);
            ++mStats.received;
        }
    }

    websocket::stream<beast::ssl_stream<beast::tcp_stream>> mWs;
    beast::flat_buffer mBuffer;
    std::vector<std::string> mQueue;
    Stats& mStats;
    int mRoom;
    bool mJoined = false;
};

void RunLoad(benchmark::State& state, bool twoServers) {
    const Load load = LoadFromEnvironment();
    std::unique_ptr<pallamore::chattest::RedisProcess> redis;
    std::vector<std::string> extra = {"--max-connections", "20000"};
    if (twoServers) {
        redis = std::make_unique<pallamore::chattest::RedisProcess>();
        if (!redis->Ok()) {
            state.SkipWithError("redis-server did not start");
            return;
        }
        extra.push_back("--redis");
        extra.push_back(redis->Url());
    }
    std::vector<std::unique_ptr<pallamore::chattest::ChatServerProcess>> servers;
    for (int i = 0; i < (twoServers ? 2 : 1); ++i) {
        servers.push_back(std::make_unique<pallamore::chattest::ChatServerProcess>(extra));
        if (!servers.back()->Ok()) {
            state.SkipWithError("pallamore-chat-server did not start");
            return;
        }
    }
    for (auto _ : state) {
        net::io_context io;
        ssl::context ctx(ssl::context::tls_client);
        ctx.load_verify_file(pallamore::chattest::TestPki::Get().caCert.string());
        ctx.set_verify_mode(ssl::verify_peer);
        Stats stats;
        std::vector<long> baseline;
        for (auto& s : servers) {
            baseline.push_back(RssKiB(s->Pid()));
        }
        std::vector<std::shared_ptr<Client>> clients;
        for (int i = 0; i < load.clients; ++i) {
            auto& server = servers[static_cast<std::size_t>(i) % servers.size()];
            auto client = std::make_shared<Client>(io, ctx, stats, i % load.rooms + 1);
            client->Start(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(server->Port())));
            clients.push_back(client);
        }
        const auto joinDeadline = Clock::now() + std::chrono::seconds(60);
        while (stats.joined + stats.failed < load.clients && Clock::now() < joinDeadline) {
            io.run_for(std::chrono::milliseconds(20));
        }
        long rss = 0;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            rss += RssKiB(servers[i]->Pid()) - baseline[i];
        }
        // Send at the total rate, round robin over the clients, for the given time.
        const std::int64_t total = static_cast<std::int64_t>(load.messagesPerSecond) * load.seconds;
        const auto start = Clock::now();
        std::int64_t sent = 0;
        std::int64_t expected = 0;
        const int perRoom = load.clients / load.rooms;
        while (sent < total) {
            const auto due =
                start + std::chrono::microseconds(sent * 1'000'000 / load.messagesPerSecond);
            if (Clock::now() >= due) {
                auto& client = clients[static_cast<std::size_t>(sent) % clients.size()];
                if (client->Joined()) {
                    ChatJson msg = ChatJson::object();
                    msg["msg"] = std::to_string(NowNs());
                    msg["metadata"] = {{"userGrade", "1"},
                                       {"msgType", "user"},
                                       {"msgId", std::to_string(sent)},
                                       {"nickname", "0"}};
                    client->Send(*pallamore::EncodeChatEvent("chat", &msg));
                    expected += perRoom - 1;
                }
                ++sent;
            }
            io.run_for(std::chrono::microseconds(200));
        }
        const auto drainEnd = Clock::now() + std::chrono::seconds(3);
        while (stats.received < expected && Clock::now() < drainEnd) {
            io.run_for(std::chrono::milliseconds(20));
        }
        // The same growth once the messages have gone through: buffers kept after traffic.
        long rssAfterLoad = 0;
        for (std::size_t i = 0; i < servers.size(); ++i) {
            rssAfterLoad += RssKiB(servers[i]->Pid()) - baseline[i];
        }
        for (auto& c : clients) {
            c->Close();
        }
        io.run_for(std::chrono::milliseconds(100));
        std::sort(stats.latenciesMs.begin(), stats.latenciesMs.end());
        auto pct = [&stats](double p) {
            if (stats.latenciesMs.empty()) {
                return 0.0;
            }
            const auto i =
                static_cast<std::size_t>(p * static_cast<double>(stats.latenciesMs.size() - 1));
            return stats.latenciesMs[i];
        };
        state.counters["clients"] = static_cast<double>(stats.joined);
        state.counters["connect_failures"] = static_cast<double>(stats.failed);
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["mem_per_conn_KiB"] =
            stats.joined > 0 ? static_cast<double>(rss) / stats.joined : 0.0;
        state.counters["mem_per_conn_after_load_KiB"] =
            stats.joined > 0 ? static_cast<double>(rssAfterLoad) / stats.joined : 0.0;
        state.counters["delivered"] = static_cast<double>(stats.received);
        state.counters["lost"] =
            static_cast<double>(std::max<std::int64_t>(0, expected - stats.received));
    }
}

void BM_ChatRelayOneServer(benchmark::State& state) {
    RunLoad(state, false);
}
void BM_ChatRelayTwoServersRedis(benchmark::State& state) {
    RunLoad(state, true);
}

BENCHMARK(BM_ChatRelayOneServer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ChatRelayTwoServersRedis)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
