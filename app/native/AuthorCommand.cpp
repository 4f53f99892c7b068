/*
 * Runs the designers' operations from the command line, each on a runtime of its own and without
 * starting a game. AuthorCommand parses the options, then takes one of two paths: clear-prefs
 * empties a data folder's preference store under the folder's lock, and every other name goes to
 * RewriteRecord, which loads the record file, applies one GameData method and replaces the file.
 * Failures are thrown as exceptions and leave the exit code to the caller.
 */
#include "app/native/AuthorCommand.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "app/native/DataFolder.h"
#include "engine/JsonRecord.h"
#include "engine/RuntimeApi.h"
#include "game/state/GameData.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"

namespace app {

namespace {

using RecordOperation = void (Tamber::GameData::*)();

/// The operations that rewrite the default record, by their command name.
const std::pair<const char*, RecordOperation> kRecordOperations[] = {
    {"reset", &Tamber::GameData::ResetData},
    {"full-source", &Tamber::GameData::FullSource},
    {"set-economy", &Tamber::GameData::SetEconomy},
    {"set-default-floor-juggles", &Tamber::GameData::SetDefaultFloorJuggles},
};

// An empty string means the flag was not given. This is unambiguous because CommandLine::Value
// refuses empty texts.
struct AuthorOptions {
    std::string operation;
    std::string file;
    std::string assetsDir;
    std::string dataDir;
};

// The operation has to come first, ahead of its flags. Its name is not checked here, only whether
// it is clear-prefs, since that decides which flags are allowed: --data for clear-prefs, --file
// and --assets for the rest. A flag given twice keeps its last value.
AuthorOptions ParseOptions(const std::vector<std::string>& args) {
    if (args.empty() || args[0].rfind("--", 0) == 0) throw UsageError("author needs an operation (see tamber --help)");
    AuthorOptions options;
    options.operation = args[0];
    bool clearPrefs = options.operation == "clear-prefs";
    CommandLine line("author " + options.operation, std::vector<std::string>(args.begin() + 1, args.end()));
    while (std::optional<std::string> flag = line.NextFlag()) {
        if (*flag == "--data" && clearPrefs) options.dataDir = line.Value();
        else if (*flag == "--file" && !clearPrefs) options.file = line.Value();
        else if (*flag == "--assets" && !clearPrefs) options.assetsDir = line.Value();
        else line.RejectFlag();
    }
    return options;
}

// RewriteRecord calls this before anything else, so a misspelt operation fails before a file is
// looked for or read.
RecordOperation FindOperation(const std::string& name) {
    for (const auto& [operationName, operation] : kRecordOperations)
        if (name == operationName) return operation;
    throw UsageError("unknown author operation '" + name + "' (see tamber --help)");
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the record file " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The operation changes the record in memory only, and the file is written as the last step, so a
// failure in reading or parsing leaves it as it was. An explicit --file wins over the assets
// folder, which is then not looked up at all.
int RewriteRecord(const AuthorOptions& options, CommandContext& context) {
    RecordOperation operation = FindOperation(options.operation);
    std::string path = options.file;
    if (path.empty())
        path = (std::filesystem::path(DataFolder::AssetsFolder(options.assetsDir, context.executablePath)) /
                "GameData.json")
                   .string();
    // A runtime of its own: the operations may reach per-runtime state.
    engine::Runtime runtime;
    Tamber::GameData record;
    std::string error;
    if (!engine::json::Overwrite(ReadFile(path), record, &error))
        throw std::runtime_error("the record file " + path + " is unreadable: " + error);
    (record.*operation)();
    WriteFileAtomically(path, engine::json::ToJson(record));
    context.out << options.operation << ": wrote " << path << '\n';
    return kExitOk;
}

int ClearPrefs(const AuthorOptions& options, CommandContext& context) {
    std::string dataDir = DataFolder::Choose(options.dataDir);
    DataFolder::Prepare(dataDir);
    // A game running on the folder would write its whole store back at its next autosave.
    DataFolder::Lock lock(dataDir);
    auto storage = std::make_shared<platform::SqliteStorage>(
        DataFolder::PrefsPath(dataDir), [&context](const std::string& warning) { context.err << "[warning] " << warning << '\n'; });
    engine::Runtime runtime;
    runtime.SetService<platform::KeyValueStorage>(storage);
    // A temporary record is enough, as only the stored preferences matter here. The call takes no
    // storage argument, which is why the service has to be set on the runtime first.
    Tamber::GameData().ClearPlayerPrefs();
    // Success is reported only once the deletion has been flushed.
    if (!storage->Flush()) throw std::runtime_error("cannot write the storage of " + dataDir + ": " + storage->LastError());
    context.out << "clear-prefs: deleted every stored preference in " << dataDir << '\n';
    return kExitOk;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    {
        // The enclosing block closes the stream before the rename, so the file is complete and no
        // longer open when it takes its final name.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) throw std::runtime_error("cannot write " + temporary);
        file << text;
        // Output is buffered, so a full disk may show only on flushing; without this the check
        // below could pass on text that was never written.
        file.flush();
        if (!file) throw std::runtime_error("cannot write " + temporary);
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path + ": " + error.message());
    }
}

// Unknown names also go to RewriteRecord, where FindOperation rejects them with a UsageError.
int AuthorCommand(const std::vector<std::string>& args, CommandContext& context) {
    AuthorOptions options = ParseOptions(args);
    if (options.operation == "clear-prefs") return ClearPrefs(options, context);
    return RewriteRecord(options, context);
}

}  // namespace app
