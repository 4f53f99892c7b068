#pragma once

#include <string>
#include <vector>

#include "app/native/CommandLine.h"
#include "platform/MemoryStorage.h"

namespace app {

/// `tamber save show|verify|export`: decodes and checks the stored record of a data folder
/// without changing it; `tamber save list` lists the copies kept aside (damaged rows the game
/// would have written over, files that were no database) and `tamber save restore [NAME]` puts
/// one back, the newest by default, keeping the current file aside. Returns the exit code.
int SaveCommand(const std::vector<std::string>& args, CommandContext& context);

/// The committed rows of a storage file, read through a read-only connection, so inspecting
/// can never write to the file. Throws std::runtime_error when it cannot be read.
platform::MemoryStorage ReadStorageSnapshot(const std::string& path);

}  // namespace app
