#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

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
/// otherwise stall a flush every few seconds of autosaves; when commits come faster than it
/// catches up (a headless run), the writer copies it itself now and then, so the log stays
/// within a few MB at any pace. Each value is one row of a rowid table, so an unchanged value
/// writes nothing and a changed one about one page.
///
/// Copies kept aside (KeepAside, or a file found not to be a database at open) lie beside the
/// file as `<stem>.kept-<UTC time><extension>`, e.g. prefs.kept-20261224-111530.sqlite.
class SqliteStorage final : public KeyValueStorage {
public:
    /// Receives a warning the player should see (the file was moved aside at open).
    using WarningSink = std::function<void(const std::string&)>;

    /// Opens or creates the database file. A file that is not a database, or whose tables
    /// cannot be read, is moved aside as a kept copy and a new one is started, with a warning.
    /// Throws std::runtime_error naming the path on any other failure.
    explicit SqliteStorage(const std::string& path, WarningSink warn = {});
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

    /// Why the last failed Flush or KeepAside failed; empty after a successful flush.
    std::string LastError() const override { return lastError; }
    /// Copies the committed rows into a new kept file (flushed to disk before it returns) and
    /// drops the oldest copies beyond kMaxKeptCopies; the kept file's name, or empty on failure.
    std::string KeepAside(const std::string& reason) override;

    /// The kept copies beside the storage file `path`, full paths, oldest first.
    static std::vector<std::string> KeptCopies(const std::string& path);
    /// Puts the kept copy named `name` (a file name from KeptCopies) back as the storage file,
    /// after keeping the current file aside the same way; returns the name the current file
    /// was kept under (empty when there was none). The file must not be open anywhere: throws
    /// std::runtime_error when it is, or when `name` is not a kept copy.
    static std::string Restore(const std::string& path, const std::string& name);

private:
    void OpenAndLoad();
    void Open();
    void MoveToRowidTable();
    void LoadAll();
    bool KeepUnreadableRows();
    bool WritePending();
    bool Fail(const char* what);
    void Close();

    class Checkpointer;

    struct FileId {
        uint64_t device = 0, inode = 0;
        bool operator==(const FileId&) const = default;
    };

    std::string path;
    WarningSink warn;
    FileId fileId;  // the file opened, to notice it being removed under the game
    sqlite3* db = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    sqlite3_stmt* rollbackStatement = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    int logPages = 0;                            // pages in the log after the last commit
    std::unique_ptr<Checkpointer> checkpointer;  // moves the log into the file off the main thread
    std::set<std::u16string> unreadableKeys;    // rows found at open whose value could not be read
    MemoryStorage cache;                         // committed rows of the file plus the writes not yet flushed
    std::string lastError;
};

}  // namespace platform
