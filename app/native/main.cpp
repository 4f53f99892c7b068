#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/native/CommandLine.h"

namespace {

// Set by the signal handler, read between frames: the only state a handler may touch.
volatile std::sig_atomic_t stopSignal = 0;

void RequestStop(int) { stopSignal = 1; }

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    InstallStopHandlers();
    app::CommandContext context{std::cout, std::cerr, [] { return stopSignal != 0; }, argc > 0 ? argv[0] : ""};
    return app::RunTamber(std::vector<std::string>(argv + 1, argv + argc), context);
}
