// `tamber save export --code`, `tamber save import` and `--from-save`: a player's progress
// carried between data folders as a save code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/native/SaveCommand.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"
#include "store/RecordInspector.h"
#include "tests/app/CommandFixture.h"

namespace app {
namespace {

using testing::CommandResult;

// Each case starts with twenty seconds of greedy play stored in `data`, while `other` is just a
// path: no folder exists there until a command creates one, which the refused export from it
// relies on.
class SaveCommandCodeTest : public testing::CommandFixture {
protected:
    void SetUp() override {
        ASSERT_EQ(Run("20", {"--bot", "greedy", "--seed", "3"}).code, kExitOk);
        other = (root / "other").string();
    }

    // The action and its operand stay next to each other: "save" goes in front of them and the
    // folder options behind. `args` is a copy, so the caller's list is left alone.
    CommandResult Save(std::vector<std::string> args, const std::string& folder) {
        args.insert(args.begin(), "save");
        args.insert(args.end(), {"--data", folder, "--assets", Assets()});
        return Tamber(args);
    }

    /// The game record stored in a folder.
    static Tamber::GameData Record(const std::string& folder) {
        // The entries are decoded from a snapshot in memory. A folder without a "str$GameData"
        // entry gives a default record and no failure, so check the command's exit code before
        // comparing records.
        platform::MemoryStorage storage = ReadStorageSnapshot(folder + "/prefs.sqlite");
        Tamber::GameData record;
        for (const RecordEntry& e :
             RecordInspector::Inspect(storage, PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2)
                 .entries)
            if (e.name == "str$GameData") {
                // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
                // function that returns a value.
                EXPECT_TRUE(engine::json::Overwrite(e.value, record));
            }
        return record;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string other;  ///< a second data folder
};

TEST_F(SaveCommandCodeTest, ACodeMovesProgressToAnotherFolderAndBack) {
    CommandResult exported = Save({"export", "--code"}, data);
    ASSERT_EQ(exported.code, kExitOk) << exported.err;
    // The code is the first line of the output; whatever follows the newline is cut off.
    const std::string code = exported.out.substr(0, exported.out.find('\n'));
    ASSERT_EQ(code.rfind("TAMBER-", 0), 0u) << exported.out;

    // Into a folder that has progress of its own: that is kept aside first.
    ASSERT_EQ(Tamber({"run", "--data", other, "--assets", Assets(), "--seconds", "0.1"}).code, kExitOk);
    CommandResult imported = Save({"import", code}, other);
    ASSERT_EQ(imported.code, kExitOk) << imported.err;
    EXPECT_NE(imported.out.find("imported: money "), std::string::npos) << imported.out;
    EXPECT_NE(imported.out.find("kept as "), std::string::npos) << imported.out;
    EXPECT_EQ(Save({"verify"}, other).code, kExitOk);
    // Comparing the JSON text covers each field the record writes, not a chosen few.
    EXPECT_EQ(engine::json::ToJson(Record(other)), engine::json::ToJson(Record(data)));
    EXPECT_NE(Save({"list"}, other).out.find("record ok"), std::string::npos);

    // And back, from a file this time: the same code comes out of either folder.
    CommandResult again = Save({"export", "--code"}, other);
    // The whole output is compared, so encoding the same record must give the same text each time.
    EXPECT_EQ(again.out, exported.out);
    const std::string file = (root / "save.txt").string();
    // The temporary stream is closed at the end of this statement, so the import below finds the
    // complete text on disk.
    std::ofstream(file) << again.out;
    EXPECT_EQ(Save({"import", file}, data).code, kExitOk);
    EXPECT_EQ(Save({"verify"}, data).code, kExitOk);
}

TEST_F(SaveCommandCodeTest, AChangedCodeIsRefusedAndChangesNothing) {
    std::string code = Save({"export", "--code"}, data).out;
    code = code.substr(0, code.find('\n'));
    // The replacement always differs from what was there: an 'A' becomes 'B', anything else, say
    // 'K', becomes 'A'. The length and the "TAMBER-" prefix stay, so it is the checksum that has
    // to catch it.
    code[code.size() / 2] = code[code.size() / 2] == 'A' ? 'B' : 'A';
    // Read after the export and right before the import, so a difference can come from the import
    // alone.
    const std::string before = Bytes(Prefs());
    CommandResult imported = Save({"import", code}, data);
    EXPECT_EQ(imported.code, kExitFailure);
    EXPECT_NE(imported.err.find("checksum does not match"), std::string::npos) << imported.err;
    EXPECT_EQ(Bytes(Prefs()), before);

    // An argument that is neither a code nor a file, or none at all, is a wrong call; a folder
    // with nothing to export is a failed operation and has the other exit code.
    EXPECT_EQ(Save({"import", "no-such-file"}, data).code, kExitUsage);
    EXPECT_EQ(Save({"import"}, data).code, kExitUsage);
    EXPECT_EQ(Save({"export", "--code"}, other).code, kExitFailure) << "no progress stored there";
}

TEST_F(SaveCommandCodeTest, RunAndSimPlayFromASaveCode) {
    std::string code = Save({"export", "--code"}, data).out;
    code = code.substr(0, code.find('\n'));
    const Tamber::GameData saved = Record(data);

    CommandResult run =
        Tamber({"run", "--data", other, "--assets", Assets(), "--seconds", "0.1", "--from-save", code});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_NE(run.err.find("playing from the save code"), std::string::npos) << run.err;
    const Tamber::GameData played = Record(other);
    // No bot is named, so nothing is bought: money can grow during the 0.1 s but not shrink, and
    // the juggler counts and income index below stay exactly as saved.
    EXPECT_GE(played.totalMoney, saved.totalMoney);
    EXPECT_EQ(played.floors[1].JuggleTypeCounts, saved.floors[1].JuggleTypeCounts);
    EXPECT_EQ(played.IncomeIndex, saved.IncomeIndex);

    const std::string out = (root / "sim").string();
    CommandResult sim = Tamber({"sim", "--out", out, "--assets", Assets(), "--runs", "1", "--hours", "0.001",
                                "--strategies", "idle", "--jobs", "1", "--quiet", "--from-save", code});
    ASSERT_EQ(sim.code, kExitOk) << sim.err;
    // The first sample is taken before any play: the money the save holds.
    std::ifstream series(out + "/series.csv");
    std::string header, first;
    std::getline(series, header);
    std::getline(series, first);
    // The expected number is written by the same JSON code as the table, so a different spelling
    // of the same float cannot fail the search.
    EXPECT_NE(first.find(engine::json::Dump(engine::json::Value::Float(saved.totalMoney))), std::string::npos)
        << header << "\n"
        << first;
}

}  // namespace
}  // namespace app
