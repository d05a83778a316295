#pragma once

namespace engine {

// SIGINT (Ctrl-C in a terminal) and SIGTERM end a run as the window's close button does: the
// handler only notes the signal, the main loop sees it before its next frame and ends, and the
// way out runs as for every other end (the quit callbacks, the last save, waiting for the work
// still pending). A signal that arrives while the run is already ending ends the process at once
// (exit status 128 + the signal's number).
//
// One object for the length of a run: it installs the handlers and puts the previous ones back.
class QuitSignals {
  public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // A signal asked the run to end.
    static bool Received();
    // The run is ending (its loop is over): from now on a signal ends the process at once.
    static void Ending();
};

}  // namespace engine
