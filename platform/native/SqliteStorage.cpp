#include "platform/native/SqliteStorage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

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
    const std::string number = last == 0 ? "" : "-" + std::to_string(last + 1);
    return (file.parent_path() / (KeptPrefix(path) + stamp + number + file.extension().string())).string();
}

/// Moves the storage file and its log aside as a kept copy (the shared-memory index is
/// rebuilt from the log and so is dropped); returns the copy's path.
std::string MoveAside(const std::string& path) {
    std::string kept = NewKeptPath(path);
    std::error_code error;
    fs::rename(path, kept, error);
    if (error) throw std::runtime_error("cannot move storage " + path + " aside: " + error.message());
    if (fs::exists(path + "-wal", error)) fs::rename(path + "-wal", kept + "-wal", error);
    if (error) throw std::runtime_error("cannot move the log of storage " + path + " aside: " + error.message());
    fs::remove(path + "-shm", error);
    SyncPath(FolderOf(path), true);
    return kept;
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
// A log that has started over is cut back to this many bytes.
constexpr int LOG_SIZE_LIMIT = 4 << 20;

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
    void RunOn(sqlite3* writer) {
        std::unique_lock<std::mutex> lock(mutex);
        idle.wait(lock, [this] { return !running; });
        requested = false;  // only the writer requests, and it is here
        lock.unlock();
        sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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

SqliteStorage::SqliteStorage(const std::string& file, WarningSink warnings) : path(file), warn(std::move(warnings)) {
    try {
        OpenAndLoad();
    } catch (const DamagedFile& damage) {
        // The player's data may still be in there: keep the file for `tamber save restore`
        // or a closer look, and let the game start.
        const std::string kept = MoveAside(path);
        if (warn)
            warn(std::string(damage.what()) + "; kept it aside as " + kept + " and started a new one");
        OpenAndLoad();
    }
}

void SqliteStorage::OpenAndLoad() {
    if (!LooksLikeDatabase(path)) throw DamagedFile("storage " + path + " is not a database");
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
    for (sqlite3_stmt* statement : {beginStatement, commitStatement, rollbackStatement, upsertStatement,
                                    deleteStatement, deleteAllStatement}) {
        sqlite3_finalize(statement);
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
    if (cache.Pending().Empty()) return true;
    // Writes to a file whose folder was removed succeed, into a file nobody will open again.
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || FileId{file.st_dev, file.st_ino} != fileId) {
        lastError = "flush of " + path + " failed: the file was removed or replaced while the game ran";
        return false;
    }
    if (!KeepUnreadableRows()) return false;
    if (Run(beginStatement) != SQLITE_DONE) return Fail("begin");
    if (!WritePending()) return false;
    if (Run(commitStatement) != SQLITE_DONE) return Fail("commit");
    cache.Flush();
    lastError.clear();
    if (logPages >= WRITER_CHECKPOINT_PAGES) {
        checkpointer->RunOn(db);
        logPages = 0;
    }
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
    const std::string kept = KeepAside("rows of " + path + " could not be read");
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
    if (!sqlite3_get_autocommit(db)) Run(rollbackStatement);
    return false;
}

std::string SqliteStorage::KeepAside(const std::string& reason) {
    (void)reason;  // the caller tells the player why; the copy is the rows as they stand
    std::string kept = NewKeptPath(path);
    sqlite3_stmt* vacuum = nullptr;
    int result = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum, nullptr);
    if (result == SQLITE_OK) {
        sqlite3_bind_text(vacuum, 1, kept.c_str(), -1, SQLITE_TRANSIENT);
        result = sqlite3_step(vacuum);
    }
    if (result != SQLITE_DONE) lastError = "cannot keep a copy of " + path + ": " + sqlite3_errmsg(db);
    sqlite3_finalize(vacuum);
    // The copy must be on the disk before the flush that follows overwrites the rows.
    if (result == SQLITE_DONE && !(SyncPath(kept, false) && SyncPath(FolderOf(path), true))) {
        lastError = "cannot make the copy " + kept + " durable";
        result = SQLITE_IOERR;
    }
    if (result != SQLITE_DONE) {
        RemoveKept(kept);
        return {};
    }
    std::vector<std::string> copies = KeptCopies(path);
    for (size_t n = 0; n + static_cast<size_t>(kMaxKeptCopies) < copies.size(); ++n) RemoveKept(copies[n]);
    return kept;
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

std::string SqliteStorage::Restore(const std::string& path, const std::string& name) {
    const std::string wanted = fs::path(name).filename().string();
    std::vector<std::string> copies = KeptCopies(path);
    auto copy = std::find_if(copies.begin(), copies.end(),
                             [&](const std::string& c) { return fs::path(c).filename().string() == wanted; });
    if (wanted.empty() || copy == copies.end())
        throw std::runtime_error("no kept copy named '" + name + "' beside " + path);
    std::error_code error;
    std::string previous;
    if (fs::exists(path, error)) {
        CheckNotOpen(path);
        previous = MoveAside(path);
    }
    fs::copy_file(*copy, path, error);
    if (!error && fs::exists(*copy + "-wal")) fs::copy_file(*copy + "-wal", path + "-wal", error);
    if (error) throw std::runtime_error("cannot put " + *copy + " back as " + path + ": " + error.message());
    SyncPath(path, false);
    SyncPath(FolderOf(path), true);
    return previous;
}

}  // namespace platform
