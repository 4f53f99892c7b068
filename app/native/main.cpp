/*
 * Passes the arguments after the program name, the standard streams and the stop-signal hooks to
 * RunTamber and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/native/CommandLine.h"
#include "app/native/StopSignal.h"

int main(int argc, char** argv) {
    app::StopSignal::Install();
    app::CommandContext context{std::cout, std::cerr, app::StopSignal::Requested, argc > 0 ? argv[0] : "",
                                app::StopSignal::SetStartingUp};
    return app::RunTamber(std::vector<std::string>(argv + 1, argv + argc), context);
}
