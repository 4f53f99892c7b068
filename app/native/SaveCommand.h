#pragma once

#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/Game.h"
#include "app/SaveCode.h"
#include "app/native/CommandLine.h"
#include "platform/MemoryStorage.h"

namespace app {

/// `tamber save show|verify|export`: decodes and checks the stored record of a data folder
/// without changing it; `tamber save list` lists the copies kept aside (damaged rows the game
/// would have written over, files that were no database) and `tamber save restore [NAME]` puts
/// one back, the newest by default, keeping the current file aside. Returns the exit code.
/// `tamber save export --code` prints the stored progress as a save code and `tamber save import
/// CODE|FILE` puts a code's progress in place of the stored one, which is kept aside first.
int SaveCommand(const std::vector<std::string>& args, CommandContext& context);

/// A save code given on the command line, or the file holding one, read and checked completely
/// over the shipped default record. Throws UsageError or std::runtime_error with the reason.
SaveContents ReadSaveCodeArgument(const std::string& codeOrFile, const AssetSource& assets);


/// The committed rows of a storage file, read through a read-only connection, so inspecting
/// can never write to the file. Throws std::runtime_error when it cannot be read.
platform::MemoryStorage ReadStorageSnapshot(const std::string& path);

}  // namespace app
