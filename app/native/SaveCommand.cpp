/*
 * Runs the save subcommands on the stored progress of a data folder. SaveCommand parses the
 * arguments, resolves the storage path and reads the store keys, then branches: list, restore,
 * import and the code export each go to their own function, while show, verify and the JSON export
 * share one in-memory snapshot and one RecordInspector report. Restore and import replace the
 * stored progress and hold the folder's lock while they do. Wrong arguments throw UsageError,
 * failed reads throw std::runtime_error, and what the inspection finds comes back as text and an
 * exit code.
 */
#include "app/native/SaveCommand.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "app/Game.h"
#include "app/SaveCode.h"
#include "app/native/DataFolder.h"
#include "app/native/DataFolderCopies.h"
#include "engine/Json.h"
#include "platform/Utf16.h"
#include "platform/native/SqliteStorage.h"
#include "store/RecordInspector.h"

namespace app {

namespace {

// Counted in bytes, with the three dots of a cut value included.
constexpr size_t kShownValueLength = 60;  // longer values (the game record) are cut in the table

// The parsed command line of one save action; fields the action does not use keep their defaults.
struct SaveOptions {
    std::string action;
    std::string copy;  ///< restore: the kept copy's name; empty: the newest; import: the code or its file
    bool code = false; ///< export: the save code instead of the JSON
    std::string dataDir;
    std::string assetsDir;
};

// The action comes first, then restore and import may take one plain word, and the rest must be
// flags. For "restore old.db --data d" the word moves flags from 1 to 2, so the flag reader starts
// at --data.
SaveOptions ParseOptions(const std::vector<std::string>& args) {
    // A leading flag counts as a missing action, so "save --data d" gets this list of actions
    // instead of an unknown action error.
    if (args.empty() || args[0].rfind("--", 0) == 0)
        throw UsageError("save needs show, verify, export, import, list or restore (see tamber --help)");
    SaveOptions options;
    options.action = args[0];
    if (options.action != "show" && options.action != "verify" && options.action != "export" &&
        options.action != "list" && options.action != "restore" && options.action != "import")
        throw UsageError("unknown save action '" + options.action + "' (see tamber --help)");
    size_t flags = 1;
    // A word that starts with two dashes is read as a flag, not as a name, so "restore --data d"
    // still means the newest copy.
    if ((options.action == "restore" || options.action == "import") && args.size() > 1 && args[1].rfind("--", 0) != 0)
        options.copy = args[flags++];
    // Restore can fall back on the newest copy; an import has no default to fall back on.
    if (options.action == "import" && options.copy.empty())
        throw UsageError("save import needs a save code or the file holding one");
    // flags is at most args.size() here, so the range may be empty but never starts past the end.
    CommandLine line("save " + options.action, std::vector<std::string>(args.begin() + static_cast<long>(flags), args.end()));
    while (std::optional<std::string> flag = line.NextFlag()) {
        if (*flag == "--data") options.dataDir = line.Value();
        else if (*flag == "--assets") options.assetsDir = line.Value();
        else if (*flag == "--code" && options.action == "export") {
            // The condition above admits --code for export alone; with another action the flag
            // falls through to RejectFlag.
            line.Switch();
            options.code = true;
        }
        else line.RejectFlag();
    }
    return options;
}

// Lengths are in bytes, and the dots count towards the limit: at 60 a longer text keeps 57 bytes
// plus "...". The length must be at least 3, or the subtraction would wrap around.
std::string Cut(const std::string& text, size_t length) {
    return text.size() <= length ? text : text.substr(0, length - 3) + "...";
}

// Fills a table cell to the width. A text that already reaches the width still gets one space, so
// neighbouring columns never run together.
std::string Pad(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

/// A plain key's value as text (for the table) and as JSON (for the export).
std::string PlainValueText(const platform::StoredValue& value) {
    // Kinds other than Int are read from the UTF-16 string field.
    return value.kind == platform::ValueKind::Int ? std::to_string(value.intValue)
                                                  : platform::Utf16ToUtf8(value.stringValue);
}

// Integers stay JSON numbers, so the export keeps the difference between 5 and "5" that the
// table's text loses.
engine::json::Value PlainValueJson(const platform::StoredValue& value) {
    return value.kind == platform::ValueKind::Int ? engine::json::Value::Integer(value.intValue)
                                                  : engine::json::Value::String(PlainValueText(value));
}

// Problems and plain keys are printed outside the record branch, so they appear even when there is
// no record.
void Show(const RecordReport& report, const platform::MemoryStorage& storage, std::ostream& out) {
    if (!report.present) {
        out << "no stored record\n";
    } else {
        out << "record: " << report.chunkCount << (report.chunkCount == 1 ? " chunk, " : " chunks, ")
            << report.entries.size() << (report.entries.size() == 1 ? " entry" : " entries");
        if (report.staleChunks > 0) out << ", " << report.staleChunks << " stale chunks (removed at the next load)";
        out << "\n\n" << Pad("NAME", 28) << Pad("KIND", 6) << Pad("CHECKSUM", 10) << "VALUE\n";
        for (const RecordEntry& e : report.entries)
            out << Pad(e.name, 28) << Pad(e.kind, 6) << Pad(e.checksumOk ? "ok" : "BAD", 10)
                << Cut(e.value, kShownValueLength) << '\n';
    }
    for (const std::string& problem : report.problems) out << "problem: " << problem << '\n';
    if (!report.plainKeys.empty()) {
        out << "\nplain keys (not part of the record):\n";
        for (const std::string& key : report.plainKeys) {
            // The report holds keys as UTF-8 while the storage looks them up as UTF-16, hence the
            // conversion. A key that is not found gets an empty cell.
            const platform::StoredValue* value = storage.Find(platform::Utf8ToUtf16(key));
            // Two spaces of indent plus 26 line up with the 28 wide NAME column above.
            out << "  " << Pad(key, 26) << (value ? Cut(PlainValueText(*value), kShownValueLength) : "") << '\n';
        }
    }
}

engine::json::Value EntryJson(const RecordEntry& e) {
    using engine::json::Value;
    Value entry = Value::MakeObject();
    entry.Add("name", Value::String(e.name));
    entry.Add("key", Value::String(e.key));
    entry.Add("kind", Value::String(e.kind));
    // The value is nested as real JSON, not as a quoted string. An empty or unparsable text
    // becomes null, and the entry is still exported with its checksum result.
    std::optional<Value> value = e.valueJson.empty() ? std::nullopt : engine::json::Parse(e.valueJson);
    entry.Add("value", value ? *value : Value());
    entry.Add("checksumOk", Value::Bool(e.checksumOk));
    return entry;
}

// Builds the whole document before printing it. A missing record still gives a complete document,
// with "present" false, so a reader can rely on the same fields each time.
void Export(const RecordReport& report, const platform::MemoryStorage& storage, std::ostream& out) {
    using engine::json::Value;
    Value entries = Value::MakeArray();
    for (const RecordEntry& e : report.entries) entries.Push(EntryJson(e));
    Value problems = Value::MakeArray();
    for (const std::string& problem : report.problems) problems.Push(Value::String(problem));
    Value plainKeys = Value::MakeArray();
    for (const std::string& key : report.plainKeys) {
        Value plain = Value::MakeObject();
        plain.Add("key", Value::String(key));
        const platform::StoredValue* value = storage.Find(platform::Utf8ToUtf16(key));
        plain.Add("value", value ? PlainValueJson(*value) : Value());
        plainKeys.Push(std::move(plain));
    }
    Value root = Value::MakeObject();
    root.Add("present", Value::Bool(report.present));
    root.Add("chunks", Value::Integer(report.chunkCount));
    root.Add("entries", std::move(entries));
    root.Add("problems", std::move(problems));
    root.Add("plainKeys", std::move(plainKeys));
    out << engine::json::Dump(root) << '\n';
}

// A missing record fails with the same exit code as a damaged one; only the printed text tells the
// two apart.
int Verify(const RecordReport& report, std::ostream& out) {
    if (!report.present) {
        out << "no stored record\n";
        return kExitFailure;
    }
    if (report.Ok()) {
        out << "record ok: " << report.entries.size() << (report.entries.size() == 1 ? " entry\n" : " entries\n");
        return kExitOk;
    }
    for (const std::string& problem : report.problems) out << "problem: " << problem << '\n';
    return kExitFailure;
}

/// What a kept copy holds, in a few words (whether the game would read its record), and the
/// record's progress when it verifies.
struct CopyVerdict {
    std::string words;
    std::optional<double> worth;
};

// Reads one storage file into memory and inspects it there. A runtime error on the way becomes a
// verdict of its own, so one unreadable copy does not end the whole listing.
CopyVerdict Judge(const std::string& path, const StoreKeys& keys) {
    try {
        platform::MemoryStorage storage = ReadStorageSnapshot(path);
        RecordReport report = RecordInspector::Inspect(storage, keys.k1, keys.k2);
        if (!report.present) return {"no stored record", {}};
        if (report.Ok()) return {"record ok", DataFolderCopies::Worth(storage, keys)};
        // The first problem stands for the rest beside the count. Indexing it relies on a present
        // record that is not Ok() having at least one problem.
        return {std::to_string(report.problems.size()) +
                    (report.problems.size() == 1 ? " problem" : " problems") + ": " + report.problems[0],
                DataFolderCopies::Worth(storage, keys)};
    } catch (const std::runtime_error&) {
        return {"not a readable database", {}};
    }
}

// The cast drops the fraction, so 1234.9 shows as "progress $1234". No worth gives an empty text,
// which the callers test to leave out the comma.
std::string WorthText(const std::optional<double>& worth) {
    return worth ? "progress $" + std::to_string(static_cast<long long>(*worth)) : std::string();
}

// Takes two passes over the copies, because the marker for the most progress can only be placed
// once each of them has been judged.
int List(const std::string& path, const StoreKeys& keys, std::ostream& out) {
    std::vector<std::string> copies = platform::SqliteStorage::KeptCopies(path);
    if (copies.empty()) out << "no kept copies\n";
    std::vector<CopyVerdict> verdicts;
    // copies.size() is an index no copy has and stands for "none found yet".
    size_t most = copies.size();
    for (size_t n = 0; n < copies.size(); ++n) {
        verdicts.push_back(Judge(copies[n], keys));
        // The sentinel is tested first, so verdicts[most] is never read out of range. A tie keeps
        // the earlier copy: with worths none, 50, 80 and 80, most goes from 4 to 1 to 2 and stays
        // there.
        if (verdicts[n].worth && (most == copies.size() || *verdicts[n].worth > *verdicts[most].worth))
            most = n;
    }
    std::error_code error;
    for (size_t n = 0; n < copies.size(); ++n) {
        const uintmax_t bytes = std::filesystem::file_size(copies[n], error);
        std::string worth = WorthText(verdicts[n].worth);
        out << Pad(std::filesystem::path(copies[n]).filename().string(), 40)
            << Pad(std::to_string(bytes) + " bytes", 14) << verdicts[n].words
            << (worth.empty() ? "" : ", " + worth) << (n == most ? "  <- most progress" : "") << '\n';
    }
    if (std::filesystem::exists(path, error)) {
        // The file in use is judged like the copies, but only its progress is shown, for
        // comparison with theirs.
        std::string worth = WorthText(Judge(path, keys).worth);
        out << "in use: " << std::filesystem::path(path).filename().string()
            << (worth.empty() ? "" : ", " + worth) << '\n';
    }
    return kExitOk;
}

int Restore(const std::string& dataDir, const std::string& name, const StoreKeys& keys, std::ostream& out) {
    const std::string path = DataFolder::PrefsPath(dataDir);
    std::vector<std::string> copies = platform::SqliteStorage::KeptCopies(path);
    if (copies.empty()) throw std::runtime_error("no kept copies beside " + path);
    // No game may start on the folder meanwhile.
    DataFolder::Lock lock(dataDir,
                          [&out](const std::string& warning) { out << "warning: " << warning << '\n'; });
    // Without a name the last copy is taken, which relies on KeptCopies listing the newest last.
    // The list is known not to be empty here.
    const std::string chosen = name.empty() ? copies.back() : name;
    const std::string previous =
        platform::SqliteStorage::Restore(path, chosen, DataFolderCopies::Judge(keys));
    out << "restored " << std::filesystem::path(chosen).filename().string() << " as " << path << '\n';
    if (!previous.empty()) out << "the file it replaced is kept as " << previous << '\n';
    return kExitOk;
}

AssetSource AssetsOf(const SaveOptions& options, const CommandContext& context) {
    return DataFolder::FolderAssets(DataFolder::AssetsFolder(options.assetsDir, context.executablePath));
}

int ExportCode(const std::string& path, const StoreKeys& keys, CommandContext& context) {
    std::error_code error;
    // Tested up front so that a folder never played on gets this message instead of a database
    // error.
    if (!std::filesystem::exists(path, error)) throw std::runtime_error("no stored progress in " + path);
    platform::MemoryStorage storage = ReadStorageSnapshot(path);
    context.out << SaveCode::Export(storage, keys) << '\n';
    return kExitOk;
}

int ImportCode(const std::string& dataDir, const SaveOptions& options, const StoreKeys& keys, CommandContext& context) {
    // The code is read and checked before the folder is prepared or locked, so a bad code leaves
    // the folder untouched.
    SaveContents contents = ReadSaveCodeArgument(options.copy, AssetsOf(options, context));
    DataFolder::Prepare(dataDir);
    DataFolder::Lock lock(dataDir);  // no game may run on the folder meanwhile
    // Declared after the lock and therefore destroyed before it: the storage closes while the
    // folder is still locked.
    platform::SqliteStorage storage(DataFolder::PrefsPath(dataDir), [&context](const std::string& warning) {
        context.err << "[warning] " << warning << '\n';
    });
    const std::string kept = SaveCode::Import(storage, keys, contents);
    context.out << "imported: " << contents.SummaryText() << '\n';
    if (!kept.empty()) context.out << "the progress it replaced is kept as " << kept << '\n';
    return kExitOk;
}

}  // namespace

SaveContents ReadSaveCodeArgument(const std::string& codeOrFile, const AssetSource& assets) {
    std::string text = codeOrFile;
    std::error_code error;
    // The prefix alone decides: text that starts with it is taken as a code, even if a file of
    // that name exists.
    if (codeOrFile.rfind(SaveCode::kPrefix, 0) != 0) {
        if (!std::filesystem::is_regular_file(codeOrFile, error))
            throw UsageError("'" + Cut(codeOrFile, 40) + "' is neither a save code nor a file holding one");
        // The size is tested before reading, so naming some huge file by mistake does not load it
        // into memory.
        if (std::filesystem::file_size(codeOrFile, error) > SaveCode::kMaxCodeLength)
            throw std::runtime_error(codeOrFile + " is far too large to hold a save code");
        std::ifstream in(codeOrFile, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        // A failed open shows up here too, since the constructor does not throw. An empty file
        // passes: inserting nothing marks the read stream as failed, not in, and SaveCode::Read
        // gets an empty text.
        if (!in) throw std::runtime_error("cannot read " + codeOrFile);
        text = read.str();
    }
    // The code is read over the default record from the assets, so this has to be filled before
    // SaveCode::Read.
    Tamber::GameData defaults;
    Game::ReadDefaultRecord(assets, defaults);
    SaveCodeRead code = SaveCode::Read(text, defaults);
    if (!code.contents) throw std::runtime_error(code.error);
    // The contents are a part of code, not a local variable, so without the move they would be
    // copied.
    return std::move(*code.contents);
}

platform::MemoryStorage ReadStorageSnapshot(const std::string& path) {
    return platform::SqliteStorage::ReadCopy(path);
}

int SaveCommand(const std::vector<std::string>& args, CommandContext& context) {
    SaveOptions options = ParseOptions(args);
    const std::string dataDir = DataFolder::Choose(options.dataDir);
    std::string path = DataFolder::PrefsPath(dataDir);
    engine::Log log;
    log.AddSink([&](const engine::LogLine& line) { context.err << "[warning] " << line.text << '\n'; });
    StoreKeys keys = Game::ReadStoreKeys(
        DataFolder::FolderAssets(DataFolder::AssetsFolder(options.assetsDir, context.executablePath)), log);
    // These four actions reach the storage in their own way, so they leave before the shared
    // snapshot is read.
    if (options.action == "list") return List(path, keys, context.out);
    if (options.action == "restore") return Restore(dataDir, options.copy, keys, context.out);
    if (options.action == "import") return ImportCode(dataDir, options, keys, context);
    if (options.action == "export" && options.code) return ExportCode(path, keys, context);

    // A folder without a storage file has no record; opening one would create it.
    platform::MemoryStorage storage;
    std::error_code error;
    if (std::filesystem::exists(path, error)) storage = ReadStorageSnapshot(path);
    RecordReport report = RecordInspector::Inspect(storage, keys.k1, keys.k2, storage.Keys());

    if (options.action == "verify") return Verify(report, context.out);
    if (options.action == "show") {
        Show(report, storage, context.out);
        return kExitOk;
    }
    Export(report, storage, context.out);
    // Goes to the error stream, so standard output holds nothing but the JSON when it is
    // redirected to a file.
    if (!report.present) context.err << "no stored record\n";
    // The document has been printed either way; the exit code only tells whether the record passed
    // the inspection.
    return report.Ok() ? kExitOk : kExitFailure;
}

}  // namespace app
