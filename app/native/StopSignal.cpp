#include "app/native/StopSignal.h"

#include <csignal>

namespace app {

namespace {

// Set by the handler, read between frames: the only state a handler may touch.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t startingUp = 0;

void EndByDefault(int signo) {
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

void OnStop(int signo) {
    stopSignal = signo;
    if (startingUp) EndByDefault(signo);
}

}  // namespace

void StopSignal::Install() {
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopSignal::Requested() { return stopSignal != 0; }

void StopSignal::SetStartingUp(bool value) {
    startingUp = value ? 1 : 0;
    if (value && stopSignal) EndByDefault(stopSignal);
}

}  // namespace app
