#pragma once

#include <memory>
#include <string>

#include "platform/KeyValueStorage.h"
#include "platform/MemoryStorage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

/// Key-value storage in an SQLite file. The whole table is read at open and served from
/// memory; writes are buffered and each Flush writes the changed keys in one transaction, so
/// a crash keeps either all of a flush or none of it. Keys and string values are stored as
/// BLOBs of little-endian UTF-16 code units, never as SQLite text, so any code unit survives.
/// The write-ahead log is copied into the file by a background thread, whose fsyncs would
/// otherwise stall a flush every few seconds of autosaves.
class SqliteStorage final : public KeyValueStorage {
public:
    /// Opens or creates the database file; throws std::runtime_error naming the path on failure.
    explicit SqliteStorage(const std::string& path);
    /// Closes the file; writes not flushed are lost.
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    std::u16string GetString(const std::u16string& key, const std::u16string& fallback = {}) override;
    int32_t GetInt(const std::u16string& key, int32_t fallback = 0) override;
    void SetString(const std::u16string& key, const std::u16string& value) override;
    void SetInt(const std::u16string& key, int32_t value) override;
    bool HasKey(const std::u16string& key) override;
    void DeleteKey(const std::u16string& key) override;
    void DeleteAll() override;
    /// Writes the pending changes in one transaction. On failure (for example another process
    /// holds the write lock) returns false, keeps them pending and sets LastError; logs nothing.
    bool Flush() override;

    /// Why the last failed Flush failed; empty after a successful one.
    const std::string& LastError() const { return lastError; }

private:
    void Open();
    void LoadAll();
    bool WritePending();
    bool Fail(const char* what);
    void Close();

    class Checkpointer;

    std::string path;
    sqlite3* db = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    sqlite3_stmt* rollbackStatement = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    std::unique_ptr<Checkpointer> checkpointer;  // moves the log into the file off the main thread
    MemoryStorage cache;                         // committed rows of the file plus the writes not yet flushed
    std::string lastError;
};

}  // namespace platform
