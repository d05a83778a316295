/*
 * Keeps a process-wide table of running background work, keyed by a growing id. Begin adds an
 * entry and hands its id to a Token; ending that token removes the entry and wakes the waiters.
 * Every access to the table holds the registry's mutex.
 */
#include "engine/system/background_work.hpp"

#include <condition_variable>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable idle;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::string> running;  // ids grow, so the map is in start order
};

// Made once and never destroyed: a thread that ends after the static objects of the process
// have gone still ends its count here.
Registry& State() {
    static Registry* const registry = new Registry;
    return *registry;
}

}  // namespace

BackgroundWork::Token& BackgroundWork::Token::operator=(Token&& other) noexcept {
    if (this != &other) {
        // Ends the work this token held before taking over the other's id. The other is then
        // emptied, so one entry is never ended twice.
        End();
        mId = other.mId;
        other.mId = 0;
    }
    return *this;
}

void BackgroundWork::Token::End() {
    if (mId == 0) {
        return;
    }
    Registry& registry = State();
    {
        std::lock_guard lock(registry.mutex);
        registry.running.erase(mId);
    }
    mId = 0;
    registry.idle.notify_all();
}

BackgroundWork::Token BackgroundWork::Begin(std::string name) {
    Registry& registry = State();
    std::lock_guard lock(registry.mutex);
    // Ids start at 1, which leaves 0 to mark an empty token.
    const std::uint64_t id = registry.nextId++;
    registry.running.emplace(id, std::move(name));
    return Token(id);
}

std::size_t BackgroundWork::Count() {
    Registry& registry = State();
    std::lock_guard lock(registry.mutex);
    return registry.running.size();
}

std::vector<std::string> BackgroundWork::Names() {
    Registry& registry = State();
    std::lock_guard lock(registry.mutex);
    std::vector<std::string> names;
    names.reserve(registry.running.size());
    for (const auto& [id, name] : registry.running) {
        names.push_back(name);
    }
    return names;
}

bool BackgroundWork::WaitUntilIdle(std::chrono::milliseconds bound) {
    Registry& registry = State();
    std::unique_lock lock(registry.mutex);
    // The wait releases the mutex, so End can remove entries meanwhile. An empty table returns
    // true at once, and after a timeout the result is the condition's last value.
    return registry.idle.wait_for(lock, bound, [&] { return registry.running.empty(); });
}

}  // namespace engine
