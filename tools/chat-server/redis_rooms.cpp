/*
 * Keeps the room membership of several chat servers in one Redis and relays frames between them by
 * publish/subscribe. Membership changes are Lua scripts sent through Eval; Redis runs each
 * atomically, so two servers cannot both win the last seat or the same name. The state climbs from
 * Down through Connecting (two connections, then the subscription) and Syncing (own members
 * written back) to Up, and a failure leads to Drop, which schedules a new Connect. Callbacks
 * compare mGeneration to ignore answers that belong to an earlier pair of connections. Tick runs
 * beside this on its own timer for liveness, reaping and the relay's heartbeat.
 */
#include "tools/chat-server/redis_rooms.hpp"

#include <algorithm>
#include <cstdio>
#include <random>

#include "online/chat/chat_codec.hpp"
#include "tools/chat-server/redis_connection.hpp"

namespace pallamore::chatserver {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

// Every script starts with these: ARGV[1] the key prefix, ARGV[2] this server's id.
//   <p>:room:<room>      hash member -> {"identifier","name"}
//   <p>:names:<room>     hash name -> member
//   <p>:members:<server> hash member -> room (a server's members)
//   <p>:server:<server>  the server's liveness key
//   <p>:servers          set of the servers that have members
constexpr const char* kPrelude = R"lua(
local p = ARGV[1]
local self = ARGV[2]
local function serverOf(member) return string.match(member, '^([^:]*):') end
local function leave(room, member)
  local roomKey = p .. ':room:' .. room
  local value = redis.call('HGET', roomKey, member)
  if value then
    redis.call('HDEL', roomKey, member)
    local who = cjson.decode(value)
    local names = p .. ':names:' .. room
    if redis.call('HGET', names, who.name) == member then redis.call('HDEL', names, who.name) end
  end
  redis.call('HDEL', p .. ':members:' .. serverOf(member), member)
  return value
end
local function reap(server, out)
  local index = p .. ':members:' .. server
  local entries = redis.call('HGETALL', index)
  for i = 1, #entries, 2 do
    local value = leave(entries[i + 1], entries[i])
    if value then
      out[#out + 1] = entries[i + 1]
      out[#out + 1] = value
    end
  end
  redis.call('DEL', index)
  redis.call('SREM', p .. ':servers', server)
end
local function alive(server)
  return server == self or redis.call('EXISTS', p .. ':server:' .. server) == 1
end
)lua";

// ARGV[3] room prefix, [4] room (0: any), [5] rooms, [6] seats, [7] member, [8] name,
// [9] room being left ("" none), [10] the member's entry.
// Returns {outcome (1 admitted, 2 full, 3 no room, 4 taken), room, holder, members, gone}.
constexpr const char* kJoin = R"lua(
local prefix, requested = ARGV[3], tonumber(ARGV[4])
local rooms, seats = tonumber(ARGV[5]), tonumber(ARGV[6])
local member, name, leaving, value = ARGV[7], ARGV[8], ARGV[9], ARGV[10]
local gone = {}
if leaving ~= '' then leave(leaving, member) end
local function holder(room)
  local names = p .. ':names:' .. room
  while true do
    local h = redis.call('HGET', names, name)
    if not h or h == member then return false end
    local server = serverOf(h)
    if alive(server) then return h end
    reap(server, gone)
    -- an entry its server's index did not hold goes too
    if redis.call('HGET', names, name) == h then
      redis.call('HDEL', names, name)
      redis.call('HDEL', p .. ':room:' .. room, h)
    end
  end
end
local room = requested
if room == 0 then
  room = -1
  for i = 1, rooms do
    local key = prefix .. string.format('%04d', i)
    if redis.call('HLEN', p .. ':room:' .. key) < seats and not holder(key) then
      room = i
      break
    end
  end
  if room < 0 then return {3, 0, '', {}, gone} end
end
local key = prefix .. string.format('%04d', room)
local h = holder(key)
if h then return {4, room, h, {}, gone} end
local roomKey = p .. ':room:' .. key
if redis.call('HLEN', roomKey) >= seats then
  return {2, room, '', redis.call('HVALS', roomKey), gone}
end
redis.call('HSET', roomKey, member, value)
redis.call('HSET', p .. ':names:' .. key, name, member)
redis.call('HSET', p .. ':members:' .. self, member, key)
return {1, room, '', redis.call('HVALS', roomKey), gone}
)lua";

// ARGV[3] room, [4] member.
constexpr const char* kLeave = R"lua(
leave(ARGV[3], ARGV[4])
return 1
)lua";

// ARGV[3] lifetime in ms. Returns 1 when the key was still there.
constexpr const char* kRenew = R"lua(
local key = p .. ':server:' .. self
local existed = redis.call('EXISTS', key)
redis.call('SET', key, '1', 'PX', ARGV[3])
redis.call('SADD', p .. ':servers', self)
return existed
)lua";

// Removes the members of every server whose liveness lapsed: {room, entry, room, entry, ...}.
constexpr const char* kReapDead = R"lua(
local gone = {}
for _, server in ipairs(redis.call('SMEMBERS', p .. ':servers')) do
  if not alive(server) then reap(server, gone) end
end
return gone
)lua";

// This server's entries go, then ARGV[3] (lifetime in ms) renews its liveness.
constexpr const char* kReset = R"lua(
local gone = {}
reap(self, gone)
redis.call('SET', p .. ':server:' .. self, '1', 'PX', ARGV[3])
redis.call('SADD', p .. ':servers', self)
return 1
)lua";

// ARGV[3...] in fours: room, member, name, entry.
constexpr const char* kAdd = R"lua(
for i = 3, #ARGV, 4 do
  local room, member, name, value = ARGV[i], ARGV[i + 1], ARGV[i + 2], ARGV[i + 3]
  redis.call('HSET', p .. ':room:' .. room, member, value)
  redis.call('HSET', p .. ':names:' .. room, name, member)
  redis.call('HSET', p .. ':members:' .. self, member, room)
end
return 1
)lua";

// The value stored for a member in its room's hash. The Lua function `leave` decodes it and reads
// `name` to free the name, so the field names here and in the prelude must change together.
std::string Entry(const MemberIdentity& who) {
    ChatJson entry = ChatJson::object();
    entry["identifier"] = who.identifier;
    entry["name"] = who.name;
    return DumpChatJson(entry).value_or("{}");
}

// Parsing is told not to throw: bad text gives a discarded value, which is no object and so yields
// an empty identity. A missing field becomes an empty string.
MemberIdentity ParseEntry(const std::string& text) {
    ChatJson entry = ChatJson::parse(text, nullptr, false);
    if (!entry.is_object()) {
        return {};
    }
    return {entry.value("identifier", ""), entry.value("name", "")};
}

// Members per kAdd script. Each takes four arguments, so a full chunk carries 800 besides the
// prefix and server id. Redis serves nothing else while a script runs, and chunks keep each run
// short.
constexpr std::size_t kWriteBackChunk = 200;

}  // namespace

// `options` is held by reference and read again at each use, so it must outlive this object. No
// connection is opened before Start().
RedisRooms::RedisRooms(net::io_context& io, const ServerOptions& options, std::string serverId,
                       std::string host, int port, Hooks hooks)
    : mIo(io),
      mOptions(options),
      mServerId(std::move(serverId)),
      mHost(std::move(host)),
      mPort(port),
      mHooks(std::move(hooks)),
      mReconnectTimer(io),
      mTickTimer(io) {}

RedisRooms::~RedisRooms() {
    Stop();
}

void RedisRooms::Start() {
    mStopped = false;
    Connect();
    // This first Tick finds the state still Connecting, so it only arms the timer, which then
    // keeps running through outages until Stop().
    Tick();
}

void RedisRooms::Stop() {
    // Set before the connections close: their waiting commands complete without a reply, and those
    // completions can reach Drop(), which must not schedule a reconnect now.
    mStopped = true;
    mReconnectTimer.cancel();
    mTickTimer.cancel();
    for (auto* connection : {&mCommands, &mSubscriber}) {
        if (*connection) {
            (*connection)->Close();
            connection->reset();
        }
    }
    mState = State::Down;
}

void RedisRooms::Connect() {
    // Cancelling a timer does not recall a handler already queued with success, so a reconnect can
    // still arrive here after Stop().
    if (mStopped) {
        return;
    }
    const std::chrono::milliseconds timeout(mOptions.redisTimeoutMs);
    mCommands = std::make_shared<RedisConnection>(mIo, timeout);
    mSubscriber = std::make_shared<RedisConnection>(mIo, timeout);
    mState = State::Connecting;
    // Both Connect() and Drop() raise the number, so a callback holding an older one belongs to a
    // pair that has been given up.
    const int generation = ++mGeneration;
    // Each connection gets its own copy of `done`, so the count of successes is shared through a
    // pointer. The second success moves on, whichever connection it comes from.
    auto connected = std::make_shared<int>(0);
    auto done = [this, generation, connected](bool ok) {
        if (generation != mGeneration || mState != State::Connecting) {
            return;
        }
        // One failure gives up both connections. Drop() changes the generation and the state, so a
        // later answer from the other one is ignored.
        if (!ok) {
            return Drop("cannot connect");
        }
        if (++*connected == 2) {
            OnConnected();
        }
    };
    auto lost = [this, generation] {
        if (generation == mGeneration) {
            Drop("connection lost");
        }
    };
    mCommands->Connect(mHost, mPort, done, lost);
    mSubscriber->Connect(mHost, mPort, done, lost);
}

// Subscribes before the members are written back, so that relays are already heard when other
// servers can see this server's members in a room. The pattern covers the room channels and the
// heartbeat channel alike.
void RedisRooms::OnConnected() {
    const int generation = mGeneration;
    const bool sent = mSubscriber->PatternSubscribe(
        mPrefix + ":relay:*",
        [this, generation](RedisConnection::Reply reply) {
            if (generation != mGeneration) {
                return;
            }
            if (!reply || reply->IsError()) {
                return Drop("cannot subscribe");
            }
            WriteBack();
        },
        [this](std::string, std::string body) {
            // The envelope has "o" (the sending server), "r" (room), "f" (frame) and perhaps "k"
            // (repeat key). Anything of another shape is ignored, since a message has nobody to
            // report an error to.
            ChatJson envelope = ChatJson::parse(body, nullptr, false);
            if (!envelope.is_object()) {
                return;
            }
            const auto origin = envelope.find("o");
            if (origin == envelope.end() || !origin->is_string()) {
                return;
            }
            // Redis delivers a publication to the publisher's own subscription too, so this
            // server's frames come back and stop here. A heartbeat is told from a frame by having
            // no "r".
            if (origin->get_ref<const std::string&>() == mServerId) {
                if (!envelope.contains("r")) {
                    mLastBeat = Clock::now();  // our own heartbeat came round
                }
                return;
            }
            const auto room = envelope.find("r");
            const auto frame = envelope.find("f");
            if (room != envelope.end() && room->is_string() && frame != envelope.end() &&
                frame->is_string() && mHooks.relayed) {
                mHooks.relayed(room->get<std::string>(), frame->get<std::string>(),
                               envelope.value("k", ""));
            }
        });
    if (!sent) {
        Drop("cannot subscribe");
    }
}

// Replaces everything Redis holds for this server with its present members. Runs after each new
// subscription, and from Renew() on a live pair when the key had lapsed. While Syncing, Join()
// answers Unavailable and Publish() sends nothing.
void RedisRooms::WriteBack() {
    mState = State::Syncing;
    // Starts the quiet period afresh; otherwise the first Tick() after a long outage would measure
    // from a heartbeat heard before it and drop the new connections.
    mLastBeat = Clock::now();
    const int generation = mGeneration;
    const std::string lifetime = std::to_string(mOptions.livenessSeconds * 1000);
    std::vector<LocalMember> members =
        mHooks.localMembers ? mHooks.localMembers() : std::vector<LocalMember>{};
    // One reply for kReset plus one for each chunk, rounded up: 450 members give 1 + 649 / 200 =
    // 4, and no members give 1 + 199 / 200 = 1, so an empty server still comes up.
    auto remaining =
        std::make_shared<std::size_t>(1 + (members.size() + kWriteBackChunk - 1) / kWriteBackChunk);
    const std::size_t count = members.size();
    auto step = [this, generation, remaining, count](const RedisValue* reply) {
        if (generation != mGeneration) {
            return;
        }
        // The first failure drops the connections and so changes the generation; the replies of
        // the remaining chunks then return at the check above.
        if (reply == nullptr || reply->IsError()) {
            return Drop("cannot write this server's members back");
        }
        if (--*remaining == 0) {
            mState = State::Up;
            // The pause goes back to its start only here, after a full write-back. A Redis that
            // accepts connections but fails the scripts therefore still meets growing pauses.
            mPause = std::chrono::milliseconds(100);
            if (mWarnedDown) {
                std::fprintf(stderr, "chat-server: redis is back; %zu members written back\n",
                             count);
                mWarnedDown = false;
            }
            if (mHooks.available) {
                mHooks.available();
            }
        }
    };
    // Goes first, as commands are answered in order: it clears entries of members who left during
    // the outage and sets the liveness key before kAdd puts members back, so other servers do not
    // reap them as lapsed.
    bool ok = Eval(kReset, {lifetime}, step);
    // With 450 members the chunks start at 0, 200 and 400 and hold 200, 200 and 50. A send that
    // fails ends the loop, and the drop below starts over.
    for (std::size_t at = 0; ok && at < members.size(); at += kWriteBackChunk) {
        std::vector<std::string> args;
        for (std::size_t i = at; i < std::min(members.size(), at + kWriteBackChunk); ++i) {
            const LocalMember& m = members[i];
            args.insert(args.end(), {m.room, m.member, m.who.name, Entry(m.who)});
        }
        ok = Eval(kAdd, std::move(args), step);
    }
    if (!ok) {
        Drop("cannot write this server's members back");
    }
}

// Gives up both connections and plans a new attempt. A second call for the same failure finds the
// state Down and does nothing, so only one reconnect is pending and the pause doubles once.
void RedisRooms::Drop(const char* why) {
    if (mStopped || mState == State::Down) {
        return;
    }
    // Raised before the connections close, so that commands completing without a reply because of
    // Close() are seen as outdated.
    ++mGeneration;
    mState = State::Down;
    for (auto* connection : {&mCommands, &mSubscriber}) {
        if (*connection) {
            (*connection)->Close();
            connection->reset();
        }
    }
    // One warning for a whole outage, however many attempts fail; WriteBack() clears the flag once
    // the state is Up.
    if (!mWarnedDown) {
        std::fprintf(stderr,
                     "chat-server: redis at %s:%d is away (%s); this server's rooms go on "
                     "among themselves until it is back\n",
                     mHost.c_str(), mPort, why);
        mWarnedDown = true;
    }
    // A pause that grows up to 2 s, a little uneven so that servers do not come back in step.
    static thread_local std::minstd_rand jitter(std::random_device{}());
    // The base runs 100, 200, 400, 800, 1600, then 2000 ms, as 3200 is cut to the limit. The 0 to
    // 49 ms of jitter is added to this wait only and does not feed into the next base.
    const auto pause = mPause + std::chrono::milliseconds(jitter() % 50);
    mPause = std::min(mPause * 2, std::chrono::milliseconds(2000));
    mReconnectTimer.expires_after(pause);
    mReconnectTimer.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) {
            Connect();
        }
    });
}

void RedisRooms::Tick() {
    if (mStopped) {
        return;
    }
    // Outside Up there is nothing to renew or test, but the timer below is armed all the same, so
    // the work resumes by itself after an outage.
    if (mState == State::Up) {
        // A subscription that no longer hears this server's own heartbeat has gone deaf.
        const auto deaf = std::chrono::milliseconds(mOptions.redisTimeoutMs) +
                          std::chrono::milliseconds(mOptions.livenessSeconds * 500);
        // The limit is half the liveness time plus the command time-out. With a liveness of 20 s
        // and a time-out of 3 s it is 13 s, against a heartbeat every 5 s, so one lost heartbeat
        // does not drop the connections.
        if (Clock::now() - mLastBeat > deaf) {
            Drop("the relay went quiet");
        } else {
            Renew();
            ReapDead();
            // The heartbeat leaves on the command connection and returns on the subscriber, so
            // hearing it proves the whole relay path, which a quiet subscription alone cannot
            // show.
            ChatJson beat = ChatJson::object();
            beat["o"] = mServerId;
            mCommands->Command({"PUBLISH", mPrefix + ":relay:~beat", *DumpChatJson(beat)},
                               [](RedisConnection::Reply) {});
        }
    }
    // A quarter of the key's lifetime, so the key outlives a few late or failed renewals.
    mTickTimer.expires_after(std::chrono::milliseconds(mOptions.livenessSeconds * 1000 / 4));
    mTickTimer.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) {
            Tick();
        }
    });
}

// The script sets the key again whether or not it was there, and answers with what it found. A
// failed renewal is left to the next Tick().
void RedisRooms::Renew() {
    const int generation = mGeneration;
    Eval(kRenew, {std::to_string(mOptions.livenessSeconds * 1000)},
         [this, generation](const RedisValue* reply) {
             if (generation != mGeneration || reply == nullptr || reply->IsError()) {
                 return;
             }
             // WriteBack() sets Syncing at once, so a further reply of 0 cannot start a second
             // write-back over the first.
             if (reply->integer == 0 && mState == State::Up) {
                 // Our key had lapsed: another server may have taken our members out.
                 std::fprintf(stderr,
                              "chat-server: this server's liveness had lapsed; writing "
                              "its members back\n");
                 WriteBack();
             }
         });
}

// Every server runs this, but an entry is returned only by the script that removed it, so a lapsed
// server's member is reported to one server alone.
void RedisRooms::ReapDead() {
    const int generation = mGeneration;
    Eval(kReapDead, {}, [this, generation](const RedisValue* reply) {
        if (generation == mGeneration && reply != nullptr && !reply->IsError()) {
            Gone(*reply);
        }
    });
}

// The list alternates room and entry: {roomA, entry1, roomB, entry2} gives two pairs. The bound i
// + 1 leaves out a last element without a partner.
void RedisRooms::Gone(const RedisValue& flat) {
    std::vector<std::pair<std::string, MemberIdentity>> gone;
    for (std::size_t i = 0; i + 1 < flat.elements.size(); i += 2) {
        gone.emplace_back(flat.elements[i].text, ParseEntry(flat.elements[i + 1].text));
    }
    if (!gone.empty() && mHooks.gone) {
        mHooks.gone(gone);
    }
}

// Runs `script` behind the prelude as one text, so it can use the prelude's local functions. False
// means nothing was sent and `done` will not be called. Otherwise `done` gets null when no reply
// came, or a pointer valid only during the call; an error reply is passed on as well, so callers
// check for it.
bool RedisRooms::Eval(const char* script, std::vector<std::string> args,
                      std::function<void(const RedisValue*)> done) {
    if (!mCommands || !mCommands->Connected()) {
        return false;
    }
    // The "0" declares no keys, so all that follows lands in ARGV: the prefix is ARGV[1], the
    // server id ARGV[2], and `args` begins at ARGV[3]. The scripts build their key names from
    // these.
    std::vector<std::string> command = {"EVAL", std::string(kPrelude) + script, "0", mPrefix,
                                        mServerId};
    command.insert(command.end(), std::make_move_iterator(args.begin()),
                   std::make_move_iterator(args.end()));
    return mCommands->Command(command, [done = std::move(done)](RedisConnection::Reply reply) {
        if (reply && reply->IsError()) {
            std::fprintf(stderr, "chat-server: redis script failed: %s\n", reply->text.c_str());
        }
        done(reply ? &*reply : nullptr);
    });
}

// The script leaves the old room before it decides, so a member refused with Full, Taken or NoRoom
// is no longer in the old room either.
void RedisRooms::Join(JoinRequest request, std::function<void(JoinAnswer)> done) {
    JoinAnswer unavailable;
    if (mState != State::Up) {
        return done(std::move(unavailable));
    }
    // The order is fixed by kJoin, which reads these as ARGV[3] to ARGV[10].
    std::vector<std::string> args = {request.prefix,
                                     std::to_string(request.room),
                                     std::to_string(mOptions.maxChannels),
                                     std::to_string(mOptions.maxMembers),
                                     request.member,
                                     request.who.name,
                                     request.leaving,
                                     Entry(request.who)};
    // Shared because both the reply handler and the unsent case below may need it. Only one of
    // them runs, as Eval() does not call its handler when it returns false.
    auto shared = std::make_shared<std::function<void(JoinAnswer)>>(std::move(done));
    const bool sent = Eval(kJoin, std::move(args), [this, shared](const RedisValue* reply) {
        JoinAnswer answer;
        // A missing reply and a script error both end here, since neither is an array of five.
        if (reply == nullptr || reply->kind != RedisValue::Kind::Array ||
            reply->elements.size() != 5) {
            return (*shared)(std::move(answer));  // Unavailable: asked again later
        }
        const auto& e = reply->elements;
        // With 50 seats, room 1 full and room 2 holding 49 with the name free, a request for room
        // 0 returns {1, 2, '', 50 entries, {}}: Admitted to room 2, the new member among the
        // entries.
        switch (e[0].integer) {
            case 1:
                answer.outcome = JoinAnswer::Outcome::Admitted;
                break;
            case 2:
                answer.outcome = JoinAnswer::Outcome::Full;
                break;
            case 3:
                answer.outcome = JoinAnswer::Outcome::NoRoom;
                break;
            default:
                answer.outcome = JoinAnswer::Outcome::Taken;
                break;
        }
        answer.room = static_cast<int>(e[1].integer);
        answer.holder = e[2].text;
        for (const RedisValue& entry : e[3].elements) {
            answer.members.push_back(ParseEntry(entry.text));
        }
        // Members reaped while looking for a name's holder travel in the answer, not through the
        // `gone` hook, so the caller has to handle them from there.
        for (std::size_t i = 0; i + 1 < e[4].elements.size(); i += 2) {
            answer.gone.emplace_back(e[4].elements[i].text, ParseEntry(e[4].elements[i + 1].text));
        }
        (*shared)(std::move(answer));
    });
    if (!sent) {
        (*shared)(std::move(unavailable));
    }
}

void RedisRooms::Leave(const std::string& roomKey, const std::string& member) {
    // Sent while the members are being written back too: it goes after them.
    if (mState == State::Syncing || mState == State::Up) {
        // While Down or Connecting nothing is sent: the next write-back clears this server's
        // entries and adds only the members it has then.
        Eval(kLeave, {roomKey, member}, [](const RedisValue*) {});
    }
}

void RedisRooms::Publish(const std::string& room, const std::string& frame,
                         const std::string& repeatKey) {
    // Frames are not queued: one published during an outage or a write-back does not reach the
    // other servers later.
    if (mState != State::Up) {
        return;
    }
    ChatJson envelope = ChatJson::object();
    envelope["o"] = mServerId;
    envelope["r"] = room;
    envelope["f"] = frame;
    if (!repeatKey.empty()) {
        envelope["k"] = repeatKey;
    }
    // A frame that cannot be turned into text is not relayed. The reply is ignored, as the sender
    // learns nothing of delivery.
    if (auto body = DumpChatJson(envelope)) {
        mCommands->Command({"PUBLISH", mPrefix + ":relay:" + room, *body},
                           [](RedisConnection::Reply) {});
    }
}

}  // namespace pallamore::chatserver
