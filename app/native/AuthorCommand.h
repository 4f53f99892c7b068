#pragma once

#include <string>
#include <vector>

#include "app/native/CommandLine.h"

namespace app {

/// `tamber author <operation>`: the designers' operations on the shipped default record (and
/// clear-prefs on a data folder). Never reachable from play; returns the exit code.
int AuthorCommand(const std::vector<std::string>& args, CommandContext& context);

/// Writes `text` to `path` through a temporary file in the same folder and a rename, so a
/// reader sees the old file or the new one, never a part; throws std::runtime_error.
void WriteFileAtomically(const std::string& path, const std::string& text);

}  // namespace app
