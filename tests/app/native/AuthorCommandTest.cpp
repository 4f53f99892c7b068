/*
 * Checks the `author` subcommands through their command lines: the tests compare exit codes, error
 * text and what is left on disk. Record operations work on a copy inside the fixture's folder, so
 * they can rewrite it freely. The expected file comes from applying the same GameData method in
 * memory to the same starting text. Clearing the stored keys needs a real run first, or there
 * would be nothing to delete.
 */
#include "app/native/AuthorCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/app/CommandFixture.h"
#include "app/native/SaveCommand.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"

namespace app {
namespace {

class AuthorCommandTest : public testing::CommandFixture {
protected:
    AuthorCommandTest() {
        record = (root / "GameData.json").string();
        std::filesystem::copy_file(Assets() + "/GameData.json", record);
    }

    static std::string Read(const std::string& path) {
        // Binary mode keeps the bytes as they are on disk, since the callers compare whole files
        // for equality.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::string record;  ///< a copy of the shipped default record
};

TEST_F(AuthorCommandTest, EachOperationRewritesTheRecordFileAsCompactJson) {
    using Operation = void (Tamber::GameData::*)();
    const std::pair<const char*, Operation> cases[] = {
        {"reset", &Tamber::GameData::ResetData},
        {"full-source", &Tamber::GameData::FullSource},
        {"set-economy", &Tamber::GameData::SetEconomy},
        {"set-default-floor-juggles", &Tamber::GameData::SetDefaultFloorJuggles},
    };
    // Each case starts from the file the previous one left, so `expected` must be loaded before
    // the command runs; loaded afterwards, it would have the operation applied twice.
    for (const auto& [name, operation] : cases) {
        SCOPED_TRACE(name);
        Tamber::GameData expected;
        ASSERT_TRUE(engine::json::Overwrite(Read(record), expected));
        (expected.*operation)();
        testing::CommandResult result = Tamber({"author", name, "--file", record});
        ASSERT_EQ(result.code, kExitOk) << result.err;
        EXPECT_EQ(Read(record), engine::json::ToJson(expected));
        EXPECT_FALSE(std::filesystem::exists(record + ".tmp"));
    }
    // The loop measures each operation against itself, so a fixed amount is needed to notice
    // operations that change nothing.
    Tamber::GameData granted;
    ASSERT_TRUE(engine::json::Overwrite(Read(record), granted));
    EXPECT_FLOAT_EQ(granted.totalMoney, 10000);
}

TEST_F(AuthorCommandTest, UnreadableRecordFileIsLeftAlone) {
    std::ofstream(record, std::ios::trunc) << "{\"totalMoney\":";
    testing::CommandResult result = Tamber({"author", "full-source", "--file", record});
    EXPECT_EQ(result.code, kExitFailure);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(result.err.rfind("tamber: the record file", 0), 0u) << result.err;
    EXPECT_EQ(Read(record), "{\"totalMoney\":");
    EXPECT_EQ(Tamber({"author", "full-source", "--file", (root / "absent.json").string()}).code, kExitFailure);
}

TEST_F(AuthorCommandTest, ClearPrefsDeletesEveryStoredKey) {
    ASSERT_EQ(Run("0.1").code, kExitOk);
    ASSERT_FALSE(ReadStorageSnapshot(Prefs()).Keys().empty());
    testing::CommandResult result = Tamber({"author", "clear-prefs", "--data", data});
    ASSERT_EQ(result.code, kExitOk) << result.err;
    EXPECT_TRUE(ReadStorageSnapshot(Prefs()).Keys().empty());
    EXPECT_TRUE(ReadStorageSnapshot(data + "/prefs.second.sqlite").Keys().empty())
        << "the record's second copy too";
}

TEST_F(AuthorCommandTest, WrongOperationsAndFlagsAreUsageErrors) {
    // `--file` goes with the record operations and `--data` with clear-prefs; swapped, they are
    // refused like a missing or unknown operation.
    const std::vector<std::vector<std::string>> cases = {
        {"author"}, {"author", "delete-everything"}, {"author", "clear-prefs", "--file", "x"}, {"author", "reset", "--data", "x"}};
    for (const auto& args : cases) {
        testing::CommandResult result = Tamber(args);
        EXPECT_EQ(result.code, kExitUsage) << result.err;
    }
}

}  // namespace
}  // namespace app
