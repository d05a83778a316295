#pragma once

#include <algorithm>
#include <chrono>

#include "tools/chat-server/server_options.hpp"

namespace pallamore::chatserver {

// A budget of `Rate::count` that refills evenly over `Rate::seconds`: full at the start, so a
// burst of the whole count goes through at once.
class TokenBucket {
  public:
    using Clock = std::chrono::steady_clock;

    TokenBucket() = default;
    explicit TokenBucket(Rate rate, Clock::time_point now = Clock::now())
        : mCapacity(rate.count), mPerSecond(rate.PerSecond()), mTokens(rate.count), mLast(now) {}

    // Takes one token when there is one.
    bool Take(Clock::time_point now = Clock::now()) {
        Refill(now);
        if (mTokens < 1.0) {
            return false;
        }
        mTokens -= 1.0;
        return true;
    }

    // How long until a token is there (zero when one is).
    Clock::duration Wait(Clock::time_point now = Clock::now()) {
        Refill(now);
        if (mTokens >= 1.0 || mPerSecond <= 0) {
            return Clock::duration::zero();
        }
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>((1.0 - mTokens) / mPerSecond));
    }

  private:
    void Refill(Clock::time_point now) {
        if (now > mLast) {
            mTokens =
                std::min(static_cast<double>(mCapacity),
                         mTokens + mPerSecond * std::chrono::duration<double>(now - mLast).count());
            mLast = now;
        }
    }

    int mCapacity = 1;
    double mPerSecond = 1;
    double mTokens = 1;
    Clock::time_point mLast{};
};

}  // namespace pallamore::chatserver
