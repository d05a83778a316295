/*
 * Runs a hiredis asynchronous connection on a Boost.Asio io_context. The library says through its
 * event hooks whether it wants to read or write, the descriptor waits for that moment, and the
 * library is then called to do the work and hand over replies. Commands and subscriptions are
 * accepted once Connect has succeeded, and a connection with a subscription takes no more
 * commands. Replies are copied and posted to the io_context, so callers' handlers run outside the
 * library's own calls. A repeating timer turns a slow connect, reply or subscription into a
 * failure, and all teardown of a live context ends in Cleanup.
 */
#include "tools/chat-server/redis_connection.hpp"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include <boost/asio/post.hpp>
#include <cstring>

namespace pallamore::chatserver {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

// Makes a deep copy, since hiredis frees the reply once its callback returns while the handler
// runs later. Arrays are copied recursively, and text is taken by length, so it may hold zero
// bytes. Reply types without a case of their own become Nil.
RedisValue Copy(const redisReply& reply) {
    RedisValue value;
    switch (reply.type) {
        case REDIS_REPLY_STRING:
            value.kind = RedisValue::Kind::String;
            break;
        case REDIS_REPLY_STATUS:
            value.kind = RedisValue::Kind::Status;
            break;
        case REDIS_REPLY_ERROR:
            value.kind = RedisValue::Kind::Error;
            break;
        case REDIS_REPLY_INTEGER:
            value.kind = RedisValue::Kind::Integer;
            value.integer = reply.integer;
            return value;
        case REDIS_REPLY_ARRAY:
            value.kind = RedisValue::Kind::Array;
            value.elements.reserve(reply.elements);
            for (std::size_t i = 0; i < reply.elements; ++i) {
                value.elements.push_back(Copy(*reply.element[i]));
            }
            return value;
        default:
            value.kind = RedisValue::Kind::Nil;
            return value;
    }
    value.text.assign(reply.str, reply.len);
    return value;
}

RedisConnection* Self(const redisAsyncContext* context) {
    return static_cast<RedisConnection*>(context->data);
}

}  // namespace

RedisConnection::RedisConnection(net::io_context& io, std::chrono::milliseconds timeout)
    : mIo(io), mTimeout(timeout), mResolver(io), mDescriptor(io), mTimer(io) {}

// Dropping both callbacks first keeps Cleanup from reporting a failed or lost connection. Commands
// still waiting do get their handlers posted, with an empty reply.
RedisConnection::~RedisConnection() {
    mDone = nullptr;
    mLost = nullptr;
    Free();
}

// Queues the work instead of running it in place, so a handler may call Command or Close without
// re-entering hiredis in the middle of a callback.
void RedisConnection::Post(std::function<void()> work) {
    net::post(mIo, std::move(work));
}

// The object must be owned by a shared_ptr, because the waits hold only weak pointers to it. An
// earlier connection is closed first, without a call to its `done` or `lost`. The start time is
// taken before the name is resolved, so one timeout covers resolving and connecting together.
void RedisConnection::Connect(const std::string& host, int port, std::function<void(bool)> done,
                              std::function<void()> lost) {
    Close();
    mDone = std::move(done);
    mLost = std::move(lost);
    mConnecting = true;
    mStarted = Clock::now();
    std::weak_ptr<RedisConnection> weak = weak_from_this();
    mResolver.async_resolve(host, std::to_string(port),
                            [weak, port](const boost::system::error_code& ec,
                                         const net::ip::tcp::resolver::results_type& results) {
                                auto self = weak.lock();
                                // The attempt may have been given up by Fail or Close while the
                                // name was being resolved; a result that comes after that must not
                                // open a connection.
                                if (!self || !self->mConnecting || self->mContext != nullptr) {
                                    return;
                                }
                                if (ec || results.empty()) {
                                    return self->Fail();
                                }
                                self->Attach(results.begin()->endpoint().address().to_string(),
                                             port);
                            });
    CheckTimes();
}

void RedisConnection::Attach(const std::string& address, int port) {
    redisAsyncContext* context = redisAsyncConnect(address.c_str(), port);
    // hiredis can return a context that already carries an error, and it still has to be freed.
    // Its hooks are not set yet, so Cleanup does not run and Fail itself reports the failure.
    if (context == nullptr || context->err != 0) {
        if (context != nullptr) {
            redisAsyncFree(context);
        }
        return Fail();
    }
    mContext = context;
    // The first pointer is for the reply and connect callbacks, which read it through Self; the
    // second is what the event hooks receive. The hooks and the descriptor must be in place before
    // the connect callback is set, as setting it already asks for a write wait.
    context->data = this;
    context->ev.data = this;
    context->ev.addRead = AddRead;
    context->ev.delRead = DelRead;
    context->ev.addWrite = AddWrite;
    context->ev.delWrite = DelWrite;
    context->ev.cleanup = Cleanup;
    boost::system::error_code ignored;
    mDescriptor.assign(context->c.fd, ignored);
    // The connection counts as made at its first writable moment, which this waits for.
    redisAsyncSetConnectCallback(context, OnConnect);
}

void RedisConnection::OnConnect(const redisAsyncContext* context, int status) {
    RedisConnection* self = Self(context);
    self->mConnecting = false;
    self->mConnected = status == REDIS_OK;
    // Taking `done` out of the member makes it run at most once: when the connect fails, Cleanup
    // follows and finds nothing left to call.
    if (auto done = std::exchange(self->mDone, nullptr)) {
        const bool ok = self->mConnected;
        self->Post([done = std::move(done), ok] { done(ok); });
    }
    // On failure the library frees the context right after this (Cleanup).
}

// False means nothing was sent and the handler will not be called. After true it is called once,
// with the reply, or with an empty one if the connection ends first.
bool RedisConnection::Command(const std::vector<std::string>& args, Handler handler) {
    if (!mConnected || mContext == nullptr || mSubscribing || mMessage) {
        return false;
    }
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    if (redisAsyncCommandArgv(mContext, OnReply, this, static_cast<int>(argv.size()), argv.data(),
                              lengths.data()) != REDIS_OK) {
        return false;
    }
    // Redis answers in the order of the commands, so this queue runs parallel to the library's own
    // and OnReply can take its front as the match.
    mPending.push_back({std::move(handler), Clock::now()});
    return true;
}

bool RedisConnection::PatternSubscribe(const std::string& pattern, Handler confirmed,
                                       MessageHandler message) {
    // Waiting commands must be answered first. mMessage stays set after the confirmation, which is
    // what keeps Command and a second subscription out until the connection ends.
    if (!mConnected || mContext == nullptr || !mPending.empty() || mMessage) {
        return false;
    }
    const char* argv[] = {"PSUBSCRIBE", pattern.data()};
    const std::size_t lengths[] = {10, pattern.size()};
    if (redisAsyncCommandArgv(mContext, OnSubscription, this, 2, argv, lengths) != REDIS_OK) {
        return false;
    }
    mSubscribing = Pending{std::move(confirmed), Clock::now()};
    mMessage = std::move(message);
    return true;
}

void RedisConnection::OnReply(redisAsyncContext* context, void* reply, void*) {
    RedisConnection* self = Self(context);
    if (self->mPending.empty()) {
        return;
    }
    Pending pending = std::move(self->mPending.front());
    self->mPending.pop_front();
    Reply value;
    if (reply != nullptr) {
        value = Copy(*static_cast<const redisReply*>(reply));
    }
    self->Post([handler = std::move(pending.handler), value = std::move(value)]() mutable {
        handler(std::move(value));
    });
}

void RedisConnection::OnSubscription(redisAsyncContext* context, void* reply, void*) {
    RedisConnection* self = Self(context);
    // No reply means the context is being freed. Only a subscription that is still unconfirmed has
    // a handler to tell; a confirmed one ends through `lost`.
    if (reply == nullptr) {
        if (self->mSubscribing) {
            Handler handler = std::move(self->mSubscribing->handler);
            self->mSubscribing.reset();
            self->Post([handler = std::move(handler)] { handler(std::nullopt); });
        }
        return;
    }
    const auto* r = static_cast<const redisReply*>(reply);
    // A confirmation has three elements, such as ["psubscribe", pattern, 1], and a message has
    // four. Other shapes are ignored.
    if (r->type != REDIS_REPLY_ARRAY || r->elements < 3 ||
        r->element[0]->type != REDIS_REPLY_STRING) {
        return;
    }
    const std::string_view kind(r->element[0]->str, r->element[0]->len);
    if (kind == "psubscribe" && self->mSubscribing) {
        Handler handler = std::move(self->mSubscribing->handler);
        self->mSubscribing.reset();
        self->Post([handler = std::move(handler), value = Copy(*r)]() mutable {
            handler(std::move(value));
        });
    } else if (kind == "pmessage" && r->elements == 4 && self->mMessage) {
        // ["pmessage", pattern, channel, body]
        self->Post([weak = self->weak_from_this(),
                    channel = std::string(r->element[2]->str, r->element[2]->len),
                    body = std::string(r->element[3]->str, r->element[3]->len)]() mutable {
            auto alive = weak.lock();
            // Checked again on delivery, since the connection may have closed between the posting
            // and this moment; messages still queued are then dropped.
            if (alive && alive->mConnected && alive->mMessage) {
                alive->mMessage(std::move(channel), std::move(body));
            }
        });
    }
}

void RedisConnection::AddRead(void* p) {
    auto* self = static_cast<RedisConnection*>(p);
    self->mWantRead = true;
    self->ArmRead();
}

// The wait under way is not cancelled; the flag is looked at when it ends, and the library is then
// not called.
void RedisConnection::DelRead(void* p) {
    static_cast<RedisConnection*>(p)->mWantRead = false;
}

void RedisConnection::AddWrite(void* p) {
    auto* self = static_cast<RedisConnection*>(p);
    self->mWantWrite = true;
    self->ArmWrite();
}

void RedisConnection::DelWrite(void* p) {
    static_cast<RedisConnection*>(p)->mWantWrite = false;
}

void RedisConnection::ArmRead() {
    Arm(net::posix::descriptor_base::wait_read, &RedisConnection::mReading,
        &RedisConnection::mWantRead, redisAsyncHandleRead);
}

void RedisConnection::ArmWrite() {
    Arm(net::posix::descriptor_base::wait_write, &RedisConnection::mWriting,
        &RedisConnection::mWantWrite, redisAsyncHandleWrite);
}

// Waits until the descriptor can be read (or written) and lets the library go on, for as long
// as it wants to.
void RedisConnection::Arm(net::posix::descriptor_base::wait_type wait,
                          bool RedisConnection::*waiting, bool RedisConnection::*wanted,
                          void (*handle)(redisAsyncContext*)) {
    // One wait per direction is enough, though the library may ask again while it runs.
    if (this->*waiting || mContext == nullptr) {
        return;
    }
    this->*waiting = true;
    mDescriptor.async_wait(wait, [weak = weak_from_this(), wait, waiting, wanted,
                                  handle](const boost::system::error_code& ec) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self.get()->*waiting = false;
        if (ec || self->mContext == nullptr) {
            return;
        }
        if (self.get()->*wanted) {
            handle(self->mContext);
        }
        // A wait fires once, so it is renewed while the library still wants it. The call above may
        // have freed the context, hence the second check. If it already armed a new wait through a
        // hook, Arm returns at once.
        if (self->mContext != nullptr && self.get()->*wanted) {
            self->Arm(wait, waiting, wanted, handle);
        }
    });
}

void RedisConnection::Cleanup(void* p) {
    // The library is freeing the context (our Close, or a broken connection): the descriptor is
    // its to close.
    auto* self = static_cast<RedisConnection*>(p);
    boost::system::error_code ignored;
    self->mDescriptor.cancel(ignored);
    (void)self->mDescriptor.release();
    self->mContext = nullptr;
    self->mWantRead = false;
    self->mWantWrite = false;
    // Remembered before the flags are cleared: `lost` is told only for a connection that had been
    // made, while one that never got that far reports false through `done`.
    const bool wasConnected = self->mConnected;
    self->mConnected = false;
    self->mConnecting = false;
    self->mMessage = nullptr;
    if (auto done = std::exchange(self->mDone, nullptr)) {
        self->Post([done = std::move(done)] { done(false); });
    }
    if (wasConnected) {
        if (auto lost = std::exchange(self->mLost, nullptr)) {
            self->Post(std::move(lost));
        }
    }
}

void RedisConnection::CheckTimes() {
    // Looks four times per timeout but not more often than every 20 ms: a timeout of 2000 ms is
    // checked every 500 ms, one of 40 ms every 20 ms. A late reply is thus noticed up to one
    // interval after its time.
    mTimer.expires_after(std::max(std::chrono::milliseconds(20), mTimeout / 4));
    mTimer.async_wait([weak = weak_from_this()](const boost::system::error_code& ec) {
        auto self = weak.lock();
        if (!self || ec || (!self->mConnecting && self->mContext == nullptr)) {
            return;
        }
        const auto now = Clock::now();
        // The front of the queue is the oldest command, so checking it covers the rest. A
        // confirmed subscription has no time limit, as messages may be far apart.
        const bool late =
            (self->mConnecting && now - self->mStarted > self->mTimeout) ||
            (!self->mPending.empty() && now - self->mPending.front().sent > self->mTimeout) ||
            (self->mSubscribing && now - self->mSubscribing->sent > self->mTimeout);
        if (late) {
            return self->Fail();
        }
        self->CheckTimes();
    });
}

void RedisConnection::Fail() {
    // Free() tells `done` or `lost` through Cleanup; without a context they are told here.
    if (mContext != nullptr) {
        return Free();
    }
    mResolver.cancel();
    mConnecting = false;
    if (auto done = std::exchange(mDone, nullptr)) {
        Post([done = std::move(done)] { done(false); });
    }
}

void RedisConnection::Free() {
    if (mContext != nullptr) {
        redisAsyncFree(mContext);  // runs the waiting callbacks without a reply, then Cleanup
    }
    mContext = nullptr;
    mConnected = false;
    mConnecting = false;
}

// Ends the connection without calling `done` or `lost`, which is why they are cleared before Free
// reaches Cleanup.
void RedisConnection::Close() {
    mDone = nullptr;
    mLost = nullptr;
    mResolver.cancel();
    mTimer.cancel();
    Free();
    // Must come after Free: OnReply takes the waiting handlers from this queue to give them their
    // empty replies, and would find none if it were cleared earlier.
    mPending.clear();
    mSubscribing.reset();
    mMessage = nullptr;
}

}  // namespace pallamore::chatserver
