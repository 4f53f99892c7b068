#include "platform/native/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/Md5.h"

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "blobs hold little-endian code units");

// A rowid table: a value up to about a page long lies whole in one leaf, so rewriting it
// with an unchanged key writes that one page (the key's index is left alone). Files of
// earlier builds keep their rows in a WITHOUT ROWID table of the same name and columns,
// whose leaves hold a few KB of a row and spill the rest of a chunk onto overflow pages; they
// are moved to this layout at open. Both read the same with one SELECT.
const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key BLOB NOT NULL UNIQUE,"
    " kind INTEGER NOT NULL,"  // 0 int, 1 string
    " int_value INTEGER,"
    " string_value BLOB"
    ")";

const char* const MOVE_TO_ROWID_TABLE =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE kv_rows (key BLOB NOT NULL UNIQUE, kind INTEGER NOT NULL, int_value INTEGER, string_value BLOB);"
    "INSERT INTO kv_rows (key, kind, int_value, string_value) SELECT key, kind, int_value, string_value FROM kv;"
    "DROP TABLE kv;"
    "ALTER TABLE kv_rows RENAME TO kv;"
    "COMMIT;";

// A zero-length blob, not NULL: an empty key or value must stay a value.
void BindUnits(sqlite3_stmt* statement, int index, const std::u16string& units) {
    static const char16_t none = 0;
    sqlite3_bind_blob(statement, index, units.empty() ? &none : units.data(),
                      static_cast<int>(units.size() * sizeof(char16_t)), SQLITE_STATIC);
}

bool ReadUnits(sqlite3_stmt* statement, int column, std::u16string& out) {
    const int bytes = sqlite3_column_bytes(statement, column);
    if (bytes % 2 != 0) return false;
    out.resize(bytes / 2);
    if (bytes > 0) std::memcpy(out.data(), sqlite3_column_blob(statement, column), bytes);
    return true;
}

// Runs a cached statement to its end and readies it for the next use.
int Run(sqlite3_stmt* statement) {
    int result = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return result == SQLITE_ROW ? SQLITE_DONE : result;
}

namespace fs = std::filesystem;

/// The file holds no readable database: it is kept aside rather than failing the start.
struct DamagedFile : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool IsDamage(int result) {
    const int primary = result & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// Makes a file's content, or a folder's entries, durable; false when the device refused.
bool SyncPath(const std::string& path, bool folder) {
    const int fd = ::open(path.c_str(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string FolderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

/// `<stem>.kept-` of the storage file, the start of every kept copy's name.
std::string KeptPrefix(const std::string& path) { return fs::path(path).stem().string() + ".kept-"; }

/// Where a kept copy sorts: its time, then its number among the copies of that second ("-2",
/// "-3", ... after the first).
std::pair<std::string, int> KeptOrder(const std::string& path, const fs::path& copy) {
    const std::string stem = copy.stem().string().substr(KeptPrefix(path).size());
    const size_t dash = stem.find('-', stem.find('-') + 1);
    if (dash == std::string::npos) return {stem, 1};
    return {stem.substr(0, dash), std::atoi(stem.c_str() + dash + 1)};
}

/// A free name for a new kept copy of `path`, naming the UTC time; numbered after every copy
/// of the same second, so the newest always sorts last.
std::string NewKeptPath(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    int last = 0;
    for (const std::string& copy : platform::SqliteStorage::KeptCopies(path)) {
        std::pair<std::string, int> order = KeptOrder(path, copy);
        if (order.first == stamp) last = std::max(last, order.second);
    }
    const fs::path file(path);
    std::error_code error;
    for (;; ++last) {
        const std::string number = last == 0 ? "" : "-" + std::to_string(last + 1);
        std::string kept =
            (file.parent_path() / (KeptPrefix(path) + stamp + number + file.extension().string())).string();
        // A log left by an interrupted copy must not join a new copy of the same name.
        if (!fs::exists(kept, error) && !fs::exists(kept + "-wal", error)) return kept;
    }
}

using IoHook = SqliteStorage::IoHook;

void Step(const IoHook& io, const char* call) {
    if (io) io(call);
}

/// Copies a file's bytes durably to `to`, which appears whole by one rename or not at all.
void CopyBytes(const std::string& from, const std::string& to, const IoHook& io) {
    const std::string partial = to + ".partial";
    std::error_code error;
    Step(io, "copy");
    fs::copy_file(from, partial, fs::copy_options::overwrite_existing, error);
    if (error) throw std::runtime_error("cannot copy " + from + ": " + error.message());
    Step(io, "sync the copy");
    if (!SyncPath(partial, false)) throw std::runtime_error("cannot make the copy " + partial + " durable");
    Step(io, "name the copy");
    fs::rename(partial, to, error);
    if (error) throw std::runtime_error("cannot name the copy " + to + ": " + error.message());
}

bool Exists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

/// Keeps a byte-for-byte copy of the storage file and its log, untouched by SQLite; the copy
/// shows among the kept ones only once both are durable, by the rename of its file.
std::string SetAside(const std::string& path, const IoHook& io) {
    std::string kept = NewKeptPath(path);
    if (Exists(path + "-wal")) CopyBytes(path + "-wal", kept + "-wal", io);
    CopyBytes(path, kept, io);
    Step(io, "sync the folder");
    SyncPath(FolderOf(path), true);
    return kept;
}

void RemoveFile(const std::string& path, const IoHook& io, const char* call) {
    Step(io, call);
    std::error_code error;
    fs::remove(path, error);
    if (error) throw std::runtime_error("cannot remove " + path + ": " + error.message());
}

/// The storage file's log and shared-memory index, which belong to the file: the log goes
/// first, so that no log of an earlier file is ever read into a new one.
void RemoveLog(const std::string& path, const IoHook& io) {
    RemoveFile(path + "-wal", io, "remove the log");
    RemoveFile(path + "-shm", io, "remove the shared memory");
}

/// Keeps the storage file aside (SetAside) and then removes it; returns the copy's path. A
/// kill at any point leaves the rows whole in the file, the copy, or both.
std::string MoveAside(const std::string& path, const IoHook& io) {
    std::string kept = SetAside(path, io);
    RemoveLog(path, io);
    RemoveFile(path, io, "remove the file");
    Step(io, "sync the folder");
    SyncPath(FolderOf(path), true);
    return kept;
}

bool HasLog(const std::string& path) {
    std::error_code error;
    return fs::file_size(path + "-wal", error) > 0 && !error;
}

/// False for a file whose first bytes are not SQLite's: it is moved aside before SQLite opens
/// it, since SQLite may drop a log it cannot match to the file.
bool LooksLikeDatabase(const std::string& path) {
    static const char kMagic[16] = "SQLite format 3";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // a new file, or one SQLite reports on itself
    char head[sizeof kMagic] = {};
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got <= 0) return true;  // empty: new; unreadable (a folder): SQLite says why
    return got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
}

/// A read-only URI of the file. Without a write-ahead log the file is complete and opened as
/// immutable, which leaves no -shm or -wal file behind; with one (a game is running or was
/// killed) the log must be read too, and SQLite's side files exist already.
std::string SnapshotUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    std::error_code error;
    bool logged = std::filesystem::exists(path + "-wal", error);
    return uri + (logged ? "?mode=ro" : "?mode=ro&immutable=1");
}

void RemoveKept(const std::string& copy) {
    std::error_code error;
    fs::remove(copy, error);
    fs::remove(copy + "-wal", error);
    fs::remove(copy + "-shm", error);
}

// The log's pages past which the background thread copies it into the file: 2 MB of 16 KB
// pages, about twenty seconds of autosaves.
constexpr int CHECKPOINT_PAGES = 128;
// Past this the writer copies the log itself, after its commit: a headless run commits faster
// than the background checkpoints can finish, and the log can only start over once one has
// caught up with every commit.
constexpr int WRITER_CHECKPOINT_PAGES = 256;
// Commits at least this far apart in wall time are a game played in real time (it autosaves ten
// times a second): the writer leaves every checkpoint to the background thread.
constexpr std::chrono::milliseconds REAL_TIME_COMMIT_GAP{50};
// A log that has started over is cut back to this many bytes.
constexpr int LOG_SIZE_LIMIT = 4 << 20;
// Below this much free space the writer copies the log and cuts it every few pages instead, so
// that a small disk never has to hold a log of several MB.
constexpr uintmax_t LOW_SPACE_BYTES = 16u << 20;
constexpr int LOW_SPACE_CHECKPOINT_PAGES = 8;
// Flushes between two looks at the free space while there is room: about ten seconds of autosaves.
constexpr int SPACE_CHECK_FLUSHES = 100;

}  // namespace

// Runs passive checkpoints on its own connection when the log has grown; a passive checkpoint
// never blocks the writer, so flushes only append to the log.
class SqliteStorage::Checkpointer {
public:
    explicit Checkpointer(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            throw std::runtime_error("cannot open storage " + path + " for checkpoints: " + reason);
        }
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        thread = std::thread([this] { Run(); });
    }

    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
        sqlite3_close_v2(db);
    }

    void Request() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            requested = true;
        }
        wake.notify_one();
    }

    /// Copies the log on the writer's own connection, once a background copy running now has
    /// ended: two checkpoints cannot run at once, and only one that starts between the
    /// writer's commits can catch up with all of them.
    /// `cut`: the log is also cut to nothing once copied, for a disk with little room.
    void RunOn(sqlite3* writer, bool cut) {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return !running; });
        requested = false;  // only the writer requests, and it is here
        lock.unlock();
        sqlite3_wal_checkpoint_v2(
            writer, nullptr, cut ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return requested || stopping; });
            if (stopping) return;
            requested = false;
            running = true;
            lock.unlock();
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
            running = false;
            idle.notify_all();
        }
    }

    sqlite3* db = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    bool requested = false;
    bool running = false;
    bool stopping = false;
};

SqliteStorage::SqliteStorage(const std::string& file, WarningSink warnings, CopyValue rate, IoHook hook)
    : path(file), warn(std::move(warnings)), copyValue(std::move(rate)), io(std::move(hook)) {
    try {
        OpenAndLoad();
    } catch (const DamagedFile& damage) {
        // The player's data may still be in there: keep the file for `tamber save restore`
        // or a closer look, and let the game start.
        std::string kept = MoveAside(path, io);
        if (warn) warn(std::string(damage.what()) + "; kept it aside as " + kept + " and started a new one");
        OpenAndLoad();
        TrimKept(path, copyValue, copyValue ? copyValue(cache) : std::nullopt, kept);
    }
}

void SqliteStorage::OpenAndLoad() {
    if (!LooksLikeDatabase(path)) throw DamagedFile("storage " + path + " is not a database");
    // A writing connection would copy a live log into a damaged file as it opens or closes
    // it: the rows are first read without writing, so that damage is kept as it lies on disk.
    if (HasLog(path)) {
        try {
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
                SQLITE_OK)
                LoadAll();
        } catch (const DamagedFile&) {
            Close();
            throw;
        } catch (const std::runtime_error&) {
            // Not readable without writing: the writing open below reads it, or says why not.
        }
        Close();
        cache = MemoryStorage();
        unreadableKeys.clear();
    }
    try {
        Open();
        LoadAll();
    } catch (...) {
        Close();
        throw;
    }
}

SqliteStorage::~SqliteStorage() { Close(); }

void SqliteStorage::Open() {
    auto check = [this](int result, const char* what) {
        if (result != SQLITE_OK) {
            std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
            std::string message = "cannot open storage " + path + ": " + what + ": " + reason;
            if (IsDamage(result)) throw DamagedFile(message);
            throw std::runtime_error(message);
        }
    };
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                          nullptr),
          "open");
    // WAL with synchronous=NORMAL: a commit is an append to the log with no fsync, and a crash
    // still never tears a transaction (a power loss may drop the latest commits). Larger pages
    // keep a 10000-unit chunk in two pages; the size only applies to a new file.
    check(sqlite3_exec(db, "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                       nullptr, nullptr),
          "set journal mode");
    check(sqlite3_exec(db, ("PRAGMA journal_size_limit=" + std::to_string(LOG_SIZE_LIMIT)).c_str(), nullptr, nullptr,
                       nullptr),
          "limit the log");
    check(sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr), "create table");
    MoveToRowidTable();
    // A killed run leaves its log behind, as long as it had grown; copy it in and cut it now,
    // before a nearly full disk has to hold it and the new commits too.
    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    auto prepare = [&](const char* sql, sqlite3_stmt** statement) {
        check(sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr), sql);
    };
    prepare("BEGIN IMMEDIATE", &beginStatement);
    prepare("COMMIT", &commitStatement);
    prepare("ROLLBACK", &rollbackStatement);
    // An upsert, unlike INSERT OR REPLACE, overwrites a same-sized row in place and so only
    // rewrites the pages whose bytes changed.
    prepare("INSERT INTO kv (key, kind, int_value, string_value) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (key) DO UPDATE SET"
            " kind = excluded.kind, int_value = excluded.int_value, string_value = excluded.string_value",
            &upsertStatement);
    prepare("DELETE FROM kv WHERE key = ?1", &deleteStatement);
    prepare("DELETE FROM kv", &deleteAllStatement);
    struct stat file {};
    if (::stat(path.c_str(), &file) == 0) fileId = {file.st_dev, file.st_ino};
    checkpointer = std::make_unique<Checkpointer>(path);
    // The hook replaces SQLite's automatic checkpoints, which would run inside a commit.
    sqlite3_wal_hook(
        db,
        [](void* storage, sqlite3*, const char*, int pages) {
            // Once per filling of the log: a copy that has caught up lets the log start over,
            // and one asked for after every commit would sync the disk after every commit.
            auto* self = static_cast<SqliteStorage*>(storage);
            if (pages >= CHECKPOINT_PAGES && self->logPages < CHECKPOINT_PAGES) self->checkpointer->Request();
            self->logPages = pages;
            return SQLITE_OK;
        },
        this);
}

void SqliteStorage::MoveToRowidTable() {
    sqlite3_stmt* query = nullptr;
    bool old = false;
    if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'kv'", -1, &query,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        const unsigned char* sql = sqlite3_column_text(query, 0);
        old = sql && std::strstr(reinterpret_cast<const char*>(sql), "WITHOUT ROWID");
    }
    sqlite3_finalize(query);
    if (!old) return;
    // All or nothing; a file that cannot be moved (a full disk) is used as it is.
    if (sqlite3_exec(db, MOVE_TO_ROWID_TABLE, nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteStorage::LoadAll() {
    sqlite3_stmt* select = nullptr;
    const int prepared = sqlite3_prepare_v2(db, "SELECT key, kind, int_value, string_value FROM kv", -1, &select, nullptr);
    if (prepared != SQLITE_OK) {
        std::string message = "cannot read storage " + path + ": " + sqlite3_errmsg(db);
        if (IsDamage(prepared)) throw DamagedFile(message);
        throw std::runtime_error(message);
    }
    int result;
    while ((result = sqlite3_step(select)) == SQLITE_ROW) {
        std::u16string key, text;
        const int kind = sqlite3_column_int(select, 1);
        if (!ReadUnits(select, 0, key)) continue;  // not written by us: ignore the row
        if (kind == int(ValueKind::Int)) {
            cache.LoadCommitted(key, StoredValue::Int(sqlite3_column_int(select, 2)));
        } else if (kind == int(ValueKind::String) && ReadUnits(select, 3, text)) {
            cache.LoadCommitted(key, StoredValue::String(std::move(text)));
        } else {
            unreadableKeys.insert(std::move(key));  // reads as absent; kept before a write replaces it
        }
    }
    sqlite3_finalize(select);
    if (result != SQLITE_DONE) {
        std::string message = "cannot read storage " + path + ": " + sqlite3_errmsg(db);
        if (IsDamage(result)) throw DamagedFile(message);
        throw std::runtime_error(message);
    }
}

void SqliteStorage::Close() {
    checkpointer.reset();
    for (sqlite3_stmt** statement : {&beginStatement, &commitStatement, &rollbackStatement, &upsertStatement,
                                     &deleteStatement, &deleteAllStatement}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
}

std::u16string SqliteStorage::GetString(const std::u16string& key, const std::u16string& fallback) {
    return cache.GetString(key, fallback);
}

int32_t SqliteStorage::GetInt(const std::u16string& key, int32_t fallback) { return cache.GetInt(key, fallback); }

void SqliteStorage::SetString(const std::u16string& key, const std::u16string& value) {
    cache.SetString(key, value);
}

void SqliteStorage::SetInt(const std::u16string& key, int32_t value) { cache.SetInt(key, value); }

bool SqliteStorage::HasKey(const std::u16string& key) { return cache.HasKey(key); }

void SqliteStorage::DeleteKey(const std::u16string& key) { cache.DeleteKey(key); }

void SqliteStorage::DeleteAll() { cache.DeleteAll(); }

bool SqliteStorage::Flush() {
    // The second copy's pending writes first: a wipe of both must never leave the second copy
    // alone to bring the wiped record back.
    if (second) second->Flush();
    if (cache.Pending().Empty()) return true;
    // Writes to a file whose folder was removed succeed, into a file nobody will open again.
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || FileId{file.st_dev, file.st_ino} != fileId) {
        lastError = "flush of " + path + " failed: the file was removed or replaced while the game ran";
        return false;
    }
    if (!KeepUnreadableRows()) return false;
    // A file that reads but is malformed where a write goes never takes a flush again.
    if (!WriteTransaction() && !(foundDamage && StartAfresh() && WriteTransaction())) return false;
    cache.Flush();
    lastError.clear();
    if (flushesToSpaceCheck-- <= 0) {
        // A log of a few MB does not fit a nearly full disk: there it is copied and cut often.
        struct statvfs disk {};
        lowSpace = ::statvfs(FolderOf(path).c_str(), &disk) == 0 &&
                   static_cast<uintmax_t>(disk.f_bavail) * disk.f_frsize < LOW_SPACE_BYTES;
        flushesToSpaceCheck = lowSpace ? 0 : SPACE_CHECK_FLUSHES;
    }
    // A game played in real time leaves the background thread a tenth of a second between two
    // commits, time for its copy to catch up and the log to start over: the game's thread never
    // waits for one. Only commits that follow each other faster (a headless run) copy the log
    // on the writer, as does a nearly full disk, which must not hold a log of several MB.
    const auto now = wallClock ? wallClock() : std::chrono::steady_clock::now();
    const bool realTime = lastFlushAt && now - *lastFlushAt >= REAL_TIME_COMMIT_GAP;
    lastFlushAt = now;
    if (logPages >= (lowSpace ? LOW_SPACE_CHECKPOINT_PAGES : WRITER_CHECKPOINT_PAGES)) {
        if (realTime && !lowSpace) {
            checkpointer->Request();
        } else {
            checkpointer->RunOn(db, lowSpace);
            logPages = 0;
            writerCheckpoints++;
        }
    }
    return true;
}

bool SqliteStorage::WriteTransaction() {
    foundDamage = false;
    if (Run(beginStatement) != SQLITE_DONE) return Fail("begin");
    if (!WritePending()) return false;
    if (Run(commitStatement) != SQLITE_DONE) return Fail("commit");
    return true;
}

// Keeps the malformed file as it is and writes everything the game holds into a new one: the
// rows in memory are the last the game read or wrote, sounder than the file's.
bool SqliteStorage::StartAfresh() {
    const std::string why = lastError;
    MemoryStorage fresh;
    for (const std::u16string& key : cache.Keys()) {
        const StoredValue& held = *cache.Find(key);
        if (held.kind == ValueKind::Int)
            fresh.SetInt(key, held.intValue);
        else
            fresh.SetString(key, held.stringValue);
    }
    Close();
    std::string kept;
    try {
        kept = MoveAside(path, io);
        Open();
    } catch (const std::runtime_error& e) {
        lastError = why + "; and the file could not be replaced: " + e.what();
        try {
            if (!db) Open();
        } catch (const std::runtime_error&) {
            // Flushes go on failing, and saying why.
        }
        return false;
    }
    cache = std::move(fresh);
    unreadableKeys.clear();
    logPages = 0;
    if (warn) warn(why + "; kept the file aside as " + kept + " and saved the game into a new one");
    TrimKept(path, copyValue, copyValue ? copyValue(cache) : std::nullopt, kept);
    return true;
}

// A row whose value could not be read (a damaged kind or an odd-length value) reads as
// absent, so the game writes that key afresh: keep the file first, once.
bool SqliteStorage::KeepUnreadableRows() {
    if (unreadableKeys.empty()) return true;
    const PendingWrites& pending = cache.Pending();
    bool overwrites = pending.deleteAll;
    for (const std::u16string& key : unreadableKeys) overwrites = overwrites || pending.writes.count(key) > 0;
    if (!overwrites) return true;
    std::string kept = KeepAside("rows of " + path + " could not be read");
    if (kept.empty()) return false;
    if (warn) warn("storage " + path + " held rows that could not be read; kept it as " + kept + " before writing over them");
    unreadableKeys.clear();
    return true;
}

// Writes only what differs from the file: an autosave mostly rewrites unchanged chunks.
bool SqliteStorage::WritePending() {
    const PendingWrites& pending = cache.Pending();
    if (pending.deleteAll && Run(deleteAllStatement) != SQLITE_DONE) return Fail("delete all");
    for (const auto& [key, value] : pending.writes) {
        if (!value) {
            BindUnits(deleteStatement, 1, key);
            if (Run(deleteStatement) != SQLITE_DONE) return Fail("delete");
            continue;
        }
        const StoredValue* old = cache.FindCommitted(key);
        if (!pending.deleteAll && old && *old == *value) continue;
        BindUnits(upsertStatement, 1, key);
        sqlite3_bind_int(upsertStatement, 2, int(value->kind));
        if (value->kind == ValueKind::Int) {
            sqlite3_bind_int(upsertStatement, 3, value->intValue);
        } else {
            BindUnits(upsertStatement, 4, value->stringValue);
        }
        if (Run(upsertStatement) != SQLITE_DONE) return Fail("write");
    }
    return true;
}

// Ends a failed flush: rolls back what it began and keeps the writes pending.
bool SqliteStorage::Fail(const char* what) {
    lastError = std::string("flush of ") + path + " failed at " + what + ": " + sqlite3_errmsg(db);
    foundDamage = IsDamage(sqlite3_extended_errcode(db));
    if (!sqlite3_get_autocommit(db)) Run(rollbackStatement);
    return false;
}

std::string SqliteStorage::KeepAside(const std::string& reason) {
    (void)reason;  // the caller tells the player why; the copy is the rows as they stand
    std::string kept = NewKeptPath(path);
    const std::string partial = kept + ".partial";
    sqlite3_stmt* vacuum = nullptr;
    Step(io, "copy");
    int result = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_bind_text(vacuum, 1, partial.c_str(), -1, SQLITE_TRANSIENT);
        result = sqlite3_step(vacuum);
    }
    if (result != SQLITE_DONE) lastError = "cannot keep a copy of " + path + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(vacuum);
    // The copy must be on the disk before the flush that follows overwrites the rows, and show
    // only once it is whole.
    std::error_code error;
    if (result == SQLITE_DONE) {
        Step(io, "sync the copy");
        const bool synced = SyncPath(partial, false);
        Step(io, "name the copy");
        if (synced) fs::rename(partial, kept, error);
        Step(io, "sync the folder");
        if (!synced || error || !SyncPath(FolderOf(path), true)) {
            lastError = "cannot make the copy " + kept + " durable";
            result = SQLITE_IOERR;
        }
    }
    if (result != SQLITE_DONE) {
        RemoveKept(partial);
        RemoveKept(kept);
        return {};
    }
    TrimKept(path, copyValue, copyValue ? copyValue(cache) : std::nullopt, kept);
    return kept;
}

KeyValueStorage& SqliteStorage::SecondCopy() {
    if (second || secondRefused) return second ? *second : static_cast<KeyValueStorage&>(*this);
    const fs::path file(path);
    const std::string secondPath =
        (file.parent_path() / (file.stem().string() + ".second" + file.extension().string())).string();
    try {
        second = std::make_unique<SqliteStorage>(secondPath, warn, CopyValue{}, io);
    } catch (const std::runtime_error& e) {
        secondRefused = true;
        if (warn)
            warn(std::string(e.what()) + "; the second copy of the record is kept in " + path + " instead");
        return *this;
    }
    return *second;
}

std::vector<std::string> SqliteStorage::KeptCopies(const std::string& path) {
    const std::string prefix = KeptPrefix(path);
    const std::string extension = fs::path(path).extension().string();
    std::vector<fs::path> copies;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(FolderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.path().extension().string() == extension &&
            entry.is_regular_file(error))
            copies.push_back(entry.path());
    }
    std::sort(copies.begin(), copies.end(),
              [&](const fs::path& a, const fs::path& b) { return KeptOrder(path, a) < KeptOrder(path, b); });
    std::vector<std::string> paths;
    paths.reserve(copies.size());
    for (const fs::path& copy : copies) paths.push_back(copy.string());
    return paths;
}

namespace {

/// Throws when another connection has the file open: a running game would go on writing to
/// the file that a restore moves away. An exclusive lock is refused while any WAL connection
/// holds its shared lock.
void CheckNotOpen(const std::string& path) {
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
    if ((result & 0xFF) == SQLITE_BUSY || (result & 0xFF) == SQLITE_LOCKED)
        throw std::runtime_error("storage " + path + " is in use by a running game; stop it first");
}

}  // namespace

MemoryStorage SqliteStorage::ReadCopy(const std::string& file) {
    sqlite3* db = nullptr;
    auto fail = [&](const char* what) {
        std::string reason = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot read storage " + file + ": " + what + ": " + reason);
    };
    if (sqlite3_open_v2(SnapshotUri(file).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK)
        fail("open");
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, string_value FROM kv", -1, &select, nullptr) !=
        SQLITE_OK)
        fail("select");
    MemoryStorage rows;
    int result;
    while ((result = sqlite3_step(select)) == SQLITE_ROW) {
        std::u16string key, text;
        const int kind = sqlite3_column_int(select, 1);
        if (!ReadUnits(select, 0, key)) continue;  // not written by us
        if (kind == int(ValueKind::Int))
            rows.LoadCommitted(key, StoredValue::Int(sqlite3_column_int(select, 2)));
        else if (kind == int(ValueKind::String) && ReadUnits(select, 3, text))
            rows.LoadCommitted(key, StoredValue::String(std::move(text)));
    }
    sqlite3_finalize(select);
    if (result != SQLITE_DONE) fail("read");
    sqlite3_close_v2(db);
    return rows;
}

namespace {

/// A digest of every row, to find copies of the same rows.
std::string RowsDigest(const MemoryStorage& rows) {
    Md5 md5;
    for (const std::u16string& key : rows.Keys()) {
        const StoredValue& held = *rows.Find(key);
        const std::u16string& text = held.kind == ValueKind::Int ? std::u16string() : held.stringValue;
        const uint64_t sizes[] = {key.size(), static_cast<uint64_t>(held.kind),
                                  static_cast<uint64_t>(held.intValue), text.size()};
        md5.Update(std::string_view(reinterpret_cast<const char*>(sizes), sizeof sizes));
        md5.Update(
            std::string_view(reinterpret_cast<const char*>(key.data()), key.size() * sizeof(char16_t)));
        md5.Update(
            std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)));
    }
    return md5.FinalHex();
}

uintmax_t BytesOf(const std::string& copy) {
    uintmax_t bytes = 0;
    for (const char* side : {"", "-wal"}) {
        std::error_code error;
        const uintmax_t size = fs::file_size(copy + side, error);
        if (!error) bytes += size;
    }
    return bytes;
}

/// Files that interrupted copies and restores leave: partial copies, and logs of copies whose
/// file never appeared.
void RemoveLeftovers(const std::string& path) {
    const std::string prefix = KeptPrefix(path);
    const std::string staged = fs::path(path).filename().string() + ".restoring";
    std::error_code error;
    std::vector<fs::path> leftovers;
    for (const fs::directory_entry& entry : fs::directory_iterator(FolderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        const bool partial = name.size() > 8 && name.compare(name.size() - 8, 8, ".partial") == 0;
        const bool ours = name.rfind(prefix, 0) == 0 || name.rfind(staged, 0) == 0;
        const bool lonelyLog = name.size() > 4 && name.compare(name.size() - 4, 4, "-wal") == 0 &&
                               !Exists(entry.path().string().substr(0, entry.path().string().size() - 4));
        if (ours && (partial || lonelyLog)) leftovers.push_back(entry.path());
    }
    for (const fs::path& leftover : leftovers) fs::remove(leftover, error);
}

}  // namespace

void SqliteStorage::TrimKept(const std::string& path, const CopyValue& value, std::optional<double> inUse,
                             const std::string& keep) {
    RemoveLeftovers(path);
    struct Copy {
        std::string path, digest;
        std::optional<double> worth;
        uintmax_t bytes = 0;
        bool spared = false;
    };
    std::vector<Copy> copies;
    for (const std::string& file : KeptCopies(path)) {
        Copy copy{file, {}, {}, BytesOf(file)};
        try {
            MemoryStorage rows = ReadCopy(file);
            copy.digest = RowsDigest(rows);
            if (value) copy.worth = value(rows);
        } catch (const std::runtime_error&) {
            // No database: nothing to compare or rate; trimmed by age.
        }
        copy.spared = file == keep || (copy.worth && (!inUse || *copy.worth > *inUse));
        copies.push_back(std::move(copy));
    }
    // Copies of the same rows: the newest stays.
    std::set<std::string> seen;
    std::vector<Copy> kept;
    for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
        if (!copy->digest.empty() && !seen.insert(copy->digest).second && copy->path != keep) {
            RemoveKept(copy->path);
            continue;
        }
        kept.insert(kept.begin(), std::move(*copy));
    }
    uintmax_t bytes = 0;
    for (const Copy& copy : kept) bytes += copy.bytes;
    size_t count = kept.size();
    for (const Copy& copy : kept) {
        if (count <= static_cast<size_t>(kMaxKeptCopies) && bytes <= kMaxKeptBytes) break;
        if (copy.spared) continue;
        RemoveKept(copy.path);
        --count;
        bytes -= copy.bytes;
    }
}

namespace {

/// Copies the log of a staged copy into its file, so that the copy goes in place as one file.
void FoldLog(const std::string& staged, const IoHook& io) {
    if (!Exists(staged + "-wal")) return;
    Step(io, "fold the log into the copy");
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(staged.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr,
                              nullptr, nullptr);
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(result);
    sqlite3_close_v2(db);
    if (result != SQLITE_OK || Exists(staged + "-wal"))
        throw std::runtime_error("cannot read the kept copy's log into it: " + reason);
}

}  // namespace

std::string SqliteStorage::Restore(const std::string& path, const std::string& name, const CopyValue& value,
                                   const IoHook& io) {
    const std::string wanted = fs::path(name).filename().string();
    std::vector<std::string> copies = KeptCopies(path);
    auto copy = std::find_if(copies.begin(), copies.end(),
                             [&](const std::string& c) { return fs::path(c).filename().string() == wanted; });
    if (wanted.empty() || copy == copies.end())
        throw std::runtime_error("no kept copy named '" + name + "' beside " + path);
    if (Exists(path)) CheckNotOpen(path);
    // The copy is staged whole beside the file, then takes its place by one rename: a kill on
    // the way leaves the file in use as it was, or the copy in place.
    const std::string staged = path + ".restoring";
    RemoveKept(staged);
    try {
        CopyBytes(*copy, staged, io);
        if (Exists(*copy + "-wal")) CopyBytes(*copy + "-wal", staged + "-wal", io);
        FoldLog(staged, io);
    } catch (const std::runtime_error& e) {
        RemoveKept(staged);
        throw std::runtime_error("cannot put " + *copy + " back as " + path + ": " + e.what());
    }
    std::string previous;
    if (Exists(path)) {
        previous = SetAside(path, io);
        RemoveLog(path, io);
    }
    Step(io, "put the copy in place");
    std::error_code error;
    fs::rename(staged, path, error);
    if (error) throw std::runtime_error("cannot put " + *copy + " back as " + path + ": " + error.message());
    Step(io, "sync the folder");
    SyncPath(FolderOf(path), true);
    std::optional<double> inUse;
    try {
        if (value) inUse = value(ReadCopy(path));
    } catch (const std::runtime_error&) {
        // A copy that is no database is put back for a closer look; every rated copy is spared.
    }
    TrimKept(path, value, inUse, previous);
    return previous;
}

}  // namespace platform
