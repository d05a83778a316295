#include "engine/app/quit_signals.hpp"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace engine {
namespace {

// 0 running, 1 asked to end by a signal, 2 ending. Lock-free, so the handler may touch it.
std::atomic<int> gState{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction gPreviousInt {};
struct sigaction gPreviousTerm {};

extern "C" void OnQuitSignal(int signal) {
    int running = 0;
    if (!gState.compare_exchange_strong(running, 1)) {
        // Asked before, or already on the way out: at once.
        ::_exit(128 + signal);
    }
}

}  // namespace

QuitSignals::QuitSignals() {
    gState.store(0);
    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &gPreviousInt);
    ::sigaction(SIGTERM, &action, &gPreviousTerm);
}

QuitSignals::~QuitSignals() {
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    gState.store(0);
}

bool QuitSignals::Received() {
    return gState.load() != 0;
}

void QuitSignals::Ending() {
    gState.store(2);
}

}  // namespace engine
