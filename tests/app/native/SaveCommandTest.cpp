/*
 * Runs `tamber save` on a folder that a real 0.1 s game has filled, and checks its exit codes and
 * printed text against what the SQLite file holds. SetUp plays the game and adds a plain key; a
 * case then uses the folder as it is, flips a bit in the stored record, or replaces the file with
 * text. Inspecting must leave the files byte for byte the same, while a game started on damaged
 * storage must first put a copy aside, which `list` and `restore` then work on. Each storage
 * opened here goes out of scope before the next command opens the same file.
 */
#include "app/native/SaveCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "tests/app/CommandFixture.h"
#include "engine/Json.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"

namespace app {
namespace {

using testing::Lines;

/// A data folder after one short run, with the plain key an SDK component keeps beside the record.
class SaveCommandTest : public testing::CommandFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(Run("0.1").code, kExitOk);
        platform::SqliteStorage storage(Prefs());
        storage.SetString(u"UserID", u"user-7");
        // The commands under test open the file anew, so the key must have reached the disk by
        // now.
        ASSERT_TRUE(storage.Flush());
    }

    // An empty `folder` stands for the fixture's own data folder.
    testing::CommandResult Save(const std::string& action, const std::string& folder = "") {
        return Tamber({"save", action, "--data", folder.empty() ? data : folder, "--assets", Assets()});
    }

    /// Flips one code unit in the middle of the record's first chunk.
    void TamperWithChunk() {
        // The chunk is changed through the raw storage, beneath PlayerPrefsPro, so the stored
        // checksum is not updated along with it.
        platform::SqliteStorage storage(Prefs());
        std::u16string key = PlayerPrefsPro::ChunkKey(0, PlayerPrefsPro::kDefaultK1);
        std::u16string chunk = storage.GetString(key);
        // An empty chunk has no unit to flip. A failed ASSERT leaves this helper only; the calling
        // test goes on.
        ASSERT_FALSE(chunk.empty());
        // XOR with a single bit always changes the unit and keeps the chunk's length, so the
        // checksum is what fails and not the size.
        chunk[chunk.size() / 2] ^= 0x0004;
        storage.SetString(key, chunk);
        ASSERT_TRUE(storage.Flush());
    }

    std::string FileBytes(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
};

TEST_F(SaveCommandTest, GoodRecordVerifiesShowsAndExports) {
    testing::CommandResult verify = Save("verify");
    EXPECT_EQ(verify.code, kExitOk) << verify.err;
    // The game and the SDK both keep entries; what matters is that every one verifies.
    EXPECT_EQ(verify.out.rfind("record ok: ", 0), 0u) << verify.out;

    testing::CommandResult show = Save("show");
    EXPECT_EQ(show.code, kExitOk);
    EXPECT_NE(show.out.find("str$GameData"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("UserID"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("problem"), std::string::npos) << show.out;

    testing::CommandResult exported = Save("export");
    EXPECT_EQ(exported.code, kExitOk);
    std::optional<engine::json::Value> json = engine::json::Parse(exported.out);
    ASSERT_TRUE(json) << exported.out;
    const engine::json::Value& entry = json->Find("entries")->AsArray().at(0);
    EXPECT_EQ(entry.Find("name")->AsString(), "str$GameData");
    EXPECT_EQ(entry.Find("kind")->AsString(), "str");
    EXPECT_TRUE(entry.Find("checksumOk")->AsBool());
    // The value is the record's own JSON text inside a string. No bot played, so the money is
    // still 0; the comma in the pattern keeps 0.5 from matching.
    EXPECT_EQ(entry.Find("value")->AsString().rfind("{\"totalMoney\":0,", 0), 0u);
    EXPECT_TRUE(json->Find("problems")->AsArray().empty());
    // The plain keys are listed by name; the SDK keeps others beside the user id.
    const engine::json::Value* userId = nullptr;
    // `userId` points into `json`, which therefore has to stay alive and unchanged until the last
    // check.
    for (const engine::json::Value& plain : json->Find("plainKeys")->AsArray())
        if (plain.Find("key")->AsString() == "UserID") userId = &plain;
    ASSERT_NE(userId, nullptr) << exported.out;
    EXPECT_EQ(userId->Find("value")->AsString(), "user-7");
}

TEST_F(SaveCommandTest, TamperedChunkFailsVerifyAndExport) {
    TamperWithChunk();
    testing::CommandResult verify = Save("verify");
    EXPECT_EQ(verify.code, kExitFailure);
    EXPECT_NE(verify.out.find("problem: the body's checksum does not match"), std::string::npos) << verify.out;

    // Export reports the failure through its exit code but still prints a complete document, with
    // the reasons under "problems".
    testing::CommandResult exported = Save("export");
    EXPECT_EQ(exported.code, kExitFailure);
    std::optional<engine::json::Value> json = engine::json::Parse(exported.out);
    ASSERT_TRUE(json) << exported.out;
    EXPECT_FALSE(json->Find("problems")->AsArray().empty());

    // Show only describes what is stored, so damage does not make it fail.
    EXPECT_EQ(Save("show").code, kExitOk);
}

TEST_F(SaveCommandTest, InspectingNeverWritesTheStorage) {
    std::filesystem::path folder = data;
    std::map<std::string, std::string> before;
    // The map covers each file in the folder, SQLite's side files included, so one that is created
    // or removed shows up as well as one that is changed.
    for (const auto& file : std::filesystem::directory_iterator(folder)) before[file.path().filename()] = FileBytes(file);
    for (const char* action : {"show", "verify", "export"}) Save(action);
    std::map<std::string, std::string> after;
    for (const auto& file : std::filesystem::directory_iterator(folder)) after[file.path().filename()] = FileBytes(file);
    // EXPECT_TRUE on the comparison keeps a failure from printing whole database files.
    EXPECT_TRUE(before == after);
}

TEST_F(SaveCommandTest, FolderWithoutRecord) {
    std::string empty = (root / "empty").string();
    testing::CommandResult verify = Save("verify", empty);
    EXPECT_EQ(verify.code, kExitFailure);
    EXPECT_EQ(verify.out, "no stored record\n");
    testing::CommandResult show = Save("show", empty);
    EXPECT_EQ(show.code, kExitOk);
    EXPECT_EQ(show.out, "no stored record\n");
    // Having nothing to export is no error here, whereas verify fails because it has no record to
    // vouch for.
    EXPECT_EQ(Save("export", empty).code, kExitOk);
    EXPECT_FALSE(std::filesystem::exists(empty));
}

TEST_F(SaveCommandTest, WrongActionIsAUsageError) {
    // The second case puts an option's name where the action belongs.
    for (const char* action : {"repair", "--data"}) {
        testing::CommandResult result = Save(action);
        EXPECT_EQ(result.code, kExitUsage);
        EXPECT_EQ(result.err.rfind("tamber: ", 0), 0u);
    }
}

// --- copies kept aside ----------------------------------------------------------------------

// One flipped unit made the next start fall back to the default record and its first autosave
// write over the player's record; now the damaged rows are kept first and can be put back.
TEST_F(SaveCommandTest, DamagedRecordIsKeptBeforeTheGameSavesOverItAndCanBeRestored) {
    TamperWithChunk();
    // Taken before the run, which replaces these rows with those of a new game.
    const platform::MemoryStorage damaged = ReadStorageSnapshot(Prefs());
    testing::CommandResult run = Run("0.5");
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.err.find("[warning] <PlayerPrefsPro>: the stored record did not verify; kept the stored rows as " +
                           data + "/prefs.kept-"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Save("verify").code, kExitOk) << "the game started afresh";

    testing::CommandResult list = Save("list");
    EXPECT_EQ(list.code, kExitOk);
    // One line for the kept copy and a last one for the file in use.
    ASSERT_EQ(Lines(list.out).size(), 2u) << list.out;
    EXPECT_EQ(list.out.rfind("prefs.kept-", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("problems: the body's checksum does not match"), std::string::npos) << list.out;

    testing::CommandResult restore = Save("restore");
    EXPECT_EQ(restore.code, kExitOk) << restore.err;
    // Restore keeps the file it replaces too, so it can itself be undone.
    EXPECT_NE(restore.out.find("the file it replaced is kept as " + data + "/prefs.kept-"), std::string::npos)
        << restore.out;
    const platform::MemoryStorage restored = ReadStorageSnapshot(Prefs());
    EXPECT_EQ(restored.Keys(), damaged.Keys());
    for (const std::u16string& key : damaged.Keys()) EXPECT_TRUE(*restored.Find(key) == *damaged.Find(key));
    // The copy of the file the restore replaced verifies and holds the game played since: the most.
    const std::vector<std::string> listed = Lines(Save("list").out);
    // The damaged copy comes first, then the one the restore made, then the file in use.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_NE(listed[1].find("record ok, progress $"), std::string::npos) << listed[1];
    EXPECT_NE(listed[1].find("<- most progress"), std::string::npos) << listed[1];
    EXPECT_EQ(listed[2], "in use: prefs.sqlite") << "the damaged record put back: no progress that verifies";

    testing::CommandResult wrong = Tamber({"save", "restore", "prefs.kept-19700101-000000.sqlite", "--data", data});
    EXPECT_EQ(wrong.code, kExitFailure);
    EXPECT_NE(wrong.err.find("no kept copy named"), std::string::npos) << wrong.err;
}

// A storage file that is no database used to stop every start until it was deleted.
TEST_F(SaveCommandTest, FileThatIsNoDatabaseIsKeptAsideAndTheGameStartsAfresh) {
    // SQLite reads pages from a -wal file beside the database, so one left over could stand in for
    // the pages overwritten below.
    std::filesystem::remove(Prefs() + "-wal");
    std::ofstream(Prefs(), std::ios::trunc) << "this is no database";
    testing::CommandResult run = Run("0.2");
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.err.find("is not a database; kept it aside as " + data + "/prefs.kept-"), std::string::npos)
        << run.err;
    EXPECT_EQ(Save("verify").code, kExitOk);
    testing::CommandResult list = Save("list");
    // The kept file cannot be opened as a database, yet list must still name it and not fail on
    // it.
    EXPECT_NE(list.out.find("not a readable database"), std::string::npos) << list.out;
    EXPECT_EQ(Save("list", (root / "empty").string()).out, "no kept copies\n");
}

}  // namespace
}  // namespace app
