#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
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
/// Copies kept aside (KeepAside, a file found not to be a database at open or on a flush, the
/// file a restore replaces) lie beside the file as `<stem>.kept-<UTC time><extension>`, e.g.
/// prefs.kept-20261224-111530.sqlite, with their log as `-wal` when they had one. Each appears
/// by one rename, complete; the file it was taken from is removed only after that. Copies are
/// trimmed by value (TrimKept) each time one is made.
class SqliteStorage final : public KeyValueStorage {
public:
    /// Receives a warning the player should see (the file was moved aside at open).
    using WarningSink = std::function<void(const std::string&)>;
    /// Called before each file-system call of a move aside, a keep aside or a restore, with the
    /// call's name: tests stop there (by throwing) to show that a kill at any one loses nothing.
    using IoHook = std::function<void(const char* call)>;
    /// What the rows of a copy are worth to the player (the progress of the record they hold),
    /// or nullopt when they hold no record that verifies.
    using CopyValue = std::function<std::optional<double>(const MemoryStorage& rows)>;
    /// The kept copies' files together stay below this, apart from copies worth more than the
    /// rows in use and the copy just made.
    static constexpr uintmax_t kMaxKeptBytes = 16u << 20;

    /// Opens or creates the database file. A file that is not a database, or whose tables
    /// cannot be read, is moved aside as a kept copy and a new one is started, with a warning.
    /// Throws std::runtime_error naming the path on any other failure.
    explicit SqliteStorage(const std::string& path, WarningSink warn = {}, CopyValue value = {},
                           IoHook io = {});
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
    /// A file found malformed on the way is moved aside with a warning and every value held in
    /// memory is written into a new one.
    /// The second copy's writes (SecondCopy) are flushed first, on their own.
    bool Flush() override;

    /// Why the last failed Flush or KeepAside failed; empty after a successful flush.
    std::string LastError() const override { return lastError; }
    /// Copies the committed rows into a new kept file (flushed to disk before it returns) and
    /// trims the copies (TrimKept); the kept file's name, or empty on failure. Rows equal to a
    /// copy kept already are not kept twice: that copy's name is returned.
    std::string KeepAside(const std::string& reason) override;
    /// A storage of its own beside the file, `<stem>.second<extension>`, opened at the first
    /// call: damage to this file does not reach it. This storage itself when it cannot be opened.
    KeyValueStorage& SecondCopy() override;

    /// The clock that tells a game played in real time from a faster one by the wall time
    /// between its commits (steady_clock unless replaced, by tests).
    using WallClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetWallClock(WallClock clock) { wallClock = std::move(clock); }
    /// Checkpoints this storage ran on the committing thread itself, after its commits.
    int WriterCheckpoints() const { return writerCheckpoints; }

    /// The kept copies beside the storage file `path`, full paths, oldest first.
    static std::vector<std::string> KeptCopies(const std::string& path);
    /// The rows of a storage file or kept copy, read without changing it; throws
    /// std::runtime_error when it is no readable database.
    static MemoryStorage ReadCopy(const std::string& path);
    /// Trims the kept copies of `path`: copies of the same rows are kept once (the newest),
    /// then the oldest go while more than kMaxKeptCopies or kMaxKeptBytes are kept. Never
    /// trimmed: `keep`, and a copy `value` rates above `inUse` (the rows the game plays on),
    /// any rated copy when `inUse` is unrated. Leftovers of interrupted moves are removed.
    static void TrimKept(const std::string& path, const CopyValue& value, std::optional<double> inUse,
                         const std::string& keep = {});
    /// Puts the kept copy named `name` (a file name from KeptCopies) back as the storage file,
    /// after keeping the current file aside the same way; returns the name the current file
    /// was kept under (empty when there was none). The file must not be open anywhere: throws
    /// std::runtime_error when it is, or when `name` is not a kept copy.
    static std::string Restore(const std::string& path, const std::string& name, const CopyValue& value = {},
                               const IoHook& io = {});

private:
    void OpenAndLoad();
    void Open();
    void MoveToRowidTable();
    void LoadAll();
    bool KeepUnreadableRows();
    bool WritePending();
    bool WriteTransaction();
    bool Fail(const char* what);
    bool StartAfresh();
    void Close();

    class Checkpointer;

    struct FileId {
        uint64_t device = 0, inode = 0;
        bool operator==(const FileId&) const = default;
    };

    std::string path;
    WarningSink warn;
    CopyValue copyValue;  // rates kept copies
    IoHook io;
    FileId fileId;  // the file opened, to notice it being removed under the game
    sqlite3* db = nullptr;
    sqlite3_stmt* beginStatement = nullptr;
    sqlite3_stmt* commitStatement = nullptr;
    sqlite3_stmt* rollbackStatement = nullptr;
    sqlite3_stmt* upsertStatement = nullptr;
    sqlite3_stmt* deleteStatement = nullptr;
    sqlite3_stmt* deleteAllStatement = nullptr;
    int logPages = 0;                            // pages in the log after the last commit
    WallClock wallClock;                         // steady_clock when empty
    std::optional<std::chrono::steady_clock::time_point> lastFlushAt;  // wall time of the last commit
    int writerCheckpoints = 0;
    int flushesToSpaceCheck = 0;                 // flushes until the disk's free space is looked at
    bool lowSpace = false;                       // little free space: the log is cut often
    std::unique_ptr<Checkpointer> checkpointer;  // moves the log into the file off the main thread
    std::set<std::u16string> unreadableKeys;     // rows found at open whose value could not be read
    MemoryStorage cache;                         // committed rows of the file plus the writes not yet flushed
    std::string lastError;
    bool foundDamage = false;               // the last failed write found the file malformed
    std::unique_ptr<SqliteStorage> second;  // SecondCopy, once opened
    bool secondRefused = false;             // SecondCopy could not be opened
};

}  // namespace platform
