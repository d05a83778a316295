#pragma once

#include <utility>

namespace pallamore {

// A plain holder of two values (the chat's word filter keeps text ranges as Pair<int, int>).
template <typename T1, typename T2>
class Pair {
  public:
    Pair() = default;
    Pair(T1 first, T2 second) : mFirst(std::move(first)), mSecond(std::move(second)) {}

    const T1& First() const { return mFirst; }
    void First(T1 value) { mFirst = std::move(value); }
    const T2& Second() const { return mSecond; }
    void Second(T2 value) { mSecond = std::move(value); }

    bool operator==(const Pair&) const = default;

  private:
    T1 mFirst{};
    T2 mSecond{};
};

}  // namespace pallamore
