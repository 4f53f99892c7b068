#include "platform/native/SqliteStorage.h"

#include <sqlite3.h>

#include <bit>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace platform {

namespace {

static_assert(std::endian::native == std::endian::little, "blobs hold little-endian code units");

const char* const SCHEMA =
    "CREATE TABLE IF NOT EXISTS kv ("
    " key BLOB PRIMARY KEY NOT NULL,"
    " kind INTEGER NOT NULL,"  // 0 int, 1 string
    " int_value INTEGER,"
    " string_value BLOB"
    ") WITHOUT ROWID";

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

// 4 MB of 16 KB pages: about a minute of autosaves between checkpoints.
constexpr int CHECKPOINT_PAGES = 256;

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

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return requested || stopping; });
            if (stopping) return;
            requested = false;
            lock.unlock();
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* db = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool requested = false;
    bool stopping = false;
};

SqliteStorage::SqliteStorage(const std::string& file) : path(file) {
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
            throw std::runtime_error("cannot open storage " + path + ": " + what + ": " + reason);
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
    check(sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr), "create table");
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
    checkpointer = std::make_unique<Checkpointer>(path);
    // The hook replaces SQLite's automatic checkpoints, which would run inside a commit.
    sqlite3_wal_hook(
        db,
        [](void* context, sqlite3*, const char*, int pages) {
            if (pages >= CHECKPOINT_PAGES) static_cast<Checkpointer*>(context)->Request();
            return SQLITE_OK;
        },
        checkpointer.get());
}

void SqliteStorage::LoadAll() {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, string_value FROM kv", -1, &select, nullptr) !=
        SQLITE_OK) {
        throw std::runtime_error("cannot read storage " + path + ": " + sqlite3_errmsg(db));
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
        }
    }
    sqlite3_finalize(select);
    if (result != SQLITE_DONE) throw std::runtime_error("cannot read storage " + path + ": " + sqlite3_errmsg(db));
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
    if (Run(beginStatement) != SQLITE_DONE) return Fail("begin");
    if (!WritePending()) return false;
    if (Run(commitStatement) != SQLITE_DONE) return Fail("commit");
    cache.Flush();
    lastError.clear();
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

}  // namespace platform
