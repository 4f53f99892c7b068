/*
 * Takes saved progress out of one storage as a text code, reads it back and puts it into another.
 * Export needs a record that verifies; Read checks the text and its contents against the default
 * record and returns either contents or an error; Import then writes those contents, after keeping
 * aside what it replaces. The helpers make a played storage through a real game, or encode entries
 * by hand to get codes with a matching checksum around contents that must be refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "app/Game.h"
#include "app/SaveCode.h"
#include "app/native/DataFolder.h"
#include "engine/JsonRecord.h"
#include "game/state/SaveManager.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"
#include "store/RecordInspector.h"

namespace app {
namespace {

constexpr StoreKeys kKeys{PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2};

AssetSource ShippedAssets() { return DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"); }

// Starts from the shipped default record, which Read also needs as its second argument.
Tamber::GameData Defaults() {
    Tamber::GameData record;
    Game::ReadDefaultRecord(ShippedAssets(), record);
    return record;
}

/// A storage with progress on it: money, a third floor of four owned, the tiger skin, level 7,
/// and the install's own id beside the record.
std::shared_ptr<platform::MemoryStorage> PlayedStorage() {
    auto storage = std::make_shared<platform::MemoryStorage>();
    Game game(storage, ShippedAssets());
    // One frame runs before the data is changed, so the game's own start cannot overwrite the
    // values set below.
    game.Step(1.0f / 60.0f);
    Tamber::GameData& d = game.data();
    d.totalMoney = 12345.5f;
    d.FloorIndex = 4;
    d.FloorCount = 3;
    d.skinTiger = true;
    d.BallTypeEnum = Tamber::BallType::Tiger;
    // The record goes into the preferences first, then the two loose values, and Save writes them
    // out together. They must all be in before the storage is flushed.
    Tamber::SaveManager::SaveData(d);
    PlayerPrefsPro::SetInt("CurrentLevel", 7);
    PlayerPrefsPro::SetFloat("RemainingTime", 41.25f);
    PlayerPrefsPro::Save();
    // Set on the storage itself and not through PlayerPrefsPro, so it lies outside the record and
    // an exported code must not carry it.
    storage->SetString(u"UserID", u"install-1");
    EXPECT_TRUE(storage->Flush());
    return storage;
}

/// The record's values as the save tools list them: name and value JSON.
std::vector<std::pair<std::string, std::string>> Values(platform::KeyValueStorage& storage) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const RecordEntry& e : RecordInspector::Inspect(storage, kKeys.k1, kKeys.k2).entries)
        values.emplace_back(e.name, e.valueJson);
    // Sorted so that two storages compare equal whatever order their entries are listed in.
    std::sort(values.begin(), values.end());
    return values;
}

TEST(SaveCodeTest, ACodeCarriesEveryStoredValueToAnotherStorage) {
    auto played = PlayedStorage();
    const std::string code = SaveCode::Export(*played, kKeys);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // code begins with the prefix.
    EXPECT_EQ(code.rfind("TAMBER-", 0), 0u);
    // Small enough for a QR code of a phone's camera (2,953 bytes at most).
    EXPECT_LT(code.size(), 2400u) << code.size();

    SaveCodeRead read = SaveCode::Read(code, Defaults());
    ASSERT_TRUE(read.contents) << read.error;
    // The summary's floor is FloorCount, 3, and its floors is FloorIndex, 4. The entry count is
    // taken from what was read, so this line does not check it; the comparison of stored values
    // below does.
    EXPECT_EQ(read.contents->SummaryJson(),
              R"({"money":12345.5,"floor":3,"floors":4,"skins":["Tiger"],"level":7,"entries":)" +
                  std::to_string(read.contents->entries.size()) + "}");

    platform::MemoryStorage other;
    // Import returns the name of the copy it kept, or an empty string if there was nothing to
    // keep.
    EXPECT_EQ(SaveCode::Import(other, kKeys, *read.contents), "") << "nothing to keep on an empty storage";
    EXPECT_TRUE(RecordInspector::Inspect(other, kKeys.k1, kKeys.k2).Ok());
    EXPECT_EQ(Values(other), Values(*played));
    EXPECT_FALSE(other.HasKey(u"UserID")) << "the install's own id stays with the install";
    // And back: the code of the imported storage is the same code.
    EXPECT_EQ(SaveCode::Export(other, kKeys), code);
}

TEST(SaveCodeTest, ImportKeepsTheReplacedProgressAsideAndTheInstallsOwnKeys) {
    SaveCodeRead read = SaveCode::Read(SaveCode::Export(*PlayedStorage(), kKeys), Defaults());
    ASSERT_TRUE(read.contents);
    // The short-lived game below gives this storage the data of a new game, so there is something
    // to replace. It ends before the import, so no running game holds the storage's values.
    auto fresh = std::make_shared<platform::MemoryStorage>();
    { Game game(fresh, ShippedAssets()); }
    fresh->SetString(u"UserID", u"install-2");
    ASSERT_TRUE(fresh->Flush());
    const auto before = Values(*fresh);

    // With the copy made to fail, the import must throw before it changes anything. Both the
    // stored values and the list of pending writes are checked, as a half-done import could hide
    // in either.
    fresh->SetKeepAsideFailing(true);
    EXPECT_THROW(SaveCode::Import(*fresh, kKeys, *read.contents), std::runtime_error);
    EXPECT_EQ(Values(*fresh), before) << "nothing replaced without a copy";
    EXPECT_TRUE(fresh->Pending().Empty());

    fresh->SetKeepAsideFailing(false);
    // The second try uses the same contents and storage, so the failed one must not have spoiled
    // them. The returned name has to match the one copy kept.
    const std::string kept = SaveCode::Import(*fresh, kKeys, *read.contents);
    ASSERT_EQ(fresh->KeptCopies().size(), 1u);
    EXPECT_EQ(fresh->KeptCopies()[0].name, kept);
    EXPECT_NE(Values(*fresh), before);
    EXPECT_EQ(fresh->GetString(u"UserID"), u"install-2");

    // The game started on it plays the imported progress.
    Game game(fresh, ShippedAssets());
    game.Step(1.0f / 60.0f);
    EXPECT_EQ(game.data().totalMoney, 12345.5f);
    EXPECT_EQ(game.data().FloorIndex, 4);
    EXPECT_TRUE(game.data().skinTiger);
    EXPECT_EQ(PlayerPrefsPro::GetInt("CurrentLevel"), 7);
    EXPECT_EQ(PlayerPrefsPro::GetFloat("RemainingTime"), 41.25f);
}

TEST(SaveCodeTest, EveryOneCharacterChangeIsRefused) {
    const std::string code = SaveCode::Export(*PlayedStorage(), kKeys);
    const Tamber::GameData defaults = Defaults();
    // Starts after the prefix, since a changed prefix is a different fault: the text is then no
    // save code at all.
    for (size_t i = SaveCode::kPrefix.size(); i < code.size(); ++i) {
        std::string changed = code;
        // Writes 'A', or 'B' where an 'A' already stands, so the character really changes at each
        // position.
        changed[i] = changed[i] == 'A' ? 'B' : 'A';
        SaveCodeRead read = SaveCode::Read(changed, defaults);
        EXPECT_FALSE(read.contents) << "position " << i;
        EXPECT_FALSE(read.error.empty());
    }
}

// Pairs a game record with a level of 3, the smallest set these tests encode as a plausible save.
std::vector<SaveEntry> Entries(const std::string& record) {
    return {{"str", "GameData", engine::json::Value::String(record)},
            {"int", "CurrentLevel", engine::json::Value::Integer(3)}};
}

// Replaces one value in the default record's JSON: with "totalMoney" and "5", the text between
// "totalMoney": and the next comma or closing brace becomes 5. The field must be present and hold
// a single value, since a list would be cut at its first comma.
std::string RecordWith(const std::string& field, const std::string& json) {
    Tamber::GameData d = Defaults();
    std::string text = engine::json::ToJson(d);
    const std::string key = "\"" + field + "\":";
    const size_t at = text.find(key) + key.size();
    return text.substr(0, at) + json + text.substr(text.find_first_of(",}", at));
}

TEST(SaveCodeTest, RefusesWhatIsNoCodeOfThisBuildWithAReason) {
    const std::string good = SaveCode::Encode(Entries(RecordWith("totalMoney", "5")));
    // The shortened copy loses characters until its length after the prefix is one more than a
    // multiple of four: 100 would go down to 97. The other copy keeps its length and differs in
    // one character.
    std::string changed = good, shortened = good;
    changed[30] = changed[30] == 'A' ? 'B' : 'A';
    while ((shortened.size() - SaveCode::kPrefix.size()) % 4 != 1) shortened.pop_back();
    // Each case pairs a code with a part of the reason it must be given, so a refusal for some
    // other reason fails as well.
    struct Case {
        std::string code;
        std::string says;
    } cases[] = {
        {"", "is empty"},
        {"hello", "not a save code"},
        {changed, "checksum"},
        {shortened, "cut short"},
        {good.substr(0, 20) + "*" + good.substr(21), "character no save code has ('*')"},
        {SaveCode::Encode(Entries(RecordWith("totalMoney", "5")), SaveCode::kVersion + 1), "newer version"},
        {SaveCode::Encode({{"int", "CurrentLevel", engine::json::Value::Integer(3)}}), "no game record"},
        {SaveCode::Encode(Entries("{\"FloorCount\":\"high\"}")), "cannot be read"},
        // Forged: a checksum that matches, a record play could never reach.
        {SaveCode::Encode(Entries(RecordWith("FloorCount", "99"))), "FloorCount 99"},
        {SaveCode::Encode(Entries(RecordWith("styleIndex", "0"))), "styleIndex 0"},
        {SaveCode::Encode({{"int", "CurrentLevel", engine::json::Value::Number(2.5)}}), "whole number"},
        {SaveCode::Encode({{"boo", "Flag", engine::json::Value::Bool(true)}}), "kind the game does not keep"},
        // A second record after a good one: the one checked must be the one stored.
        {SaveCode::Encode({Entries(RecordWith("totalMoney", "5"))[0],
                           {"str", "GameData", engine::json::Value::String("{}")}}),
         "\"GameData\" twice"},
    };
    const Tamber::GameData defaults = Defaults();
    // The unharmed code must be accepted first; otherwise the refusals below would prove nothing
    // about the damage.
    ASSERT_TRUE(SaveCode::Read(good, defaults).contents) << SaveCode::Read(good, defaults).error;
    for (const Case& c : cases) {
        SaveCodeRead read = SaveCode::Read(c.code, defaults);
        EXPECT_FALSE(read.contents) << c.says;
        EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    }
}

TEST(SaveCodeTest, WhiteSpaceOfAWrappedCodeIsIgnored) {
    const std::string code = SaveCode::Encode(Entries(RecordWith("totalMoney", "5")));
    std::string wrapped = "  ";
    // Breaks the code into lines of 40 characters with Windows line ends, after two leading
    // spaces, as pasted text may look. The last piece may be shorter, as substr stops at the end.
    for (size_t i = 0; i < code.size(); i += 40) wrapped += code.substr(i, 40) + "\r\n";
    SaveCodeRead read = SaveCode::Read(wrapped, Defaults());
    ASSERT_TRUE(read.contents) << read.error;
    EXPECT_EQ(read.contents->record.totalMoney, 5.0f);
}

TEST(SaveCodeTest, ExportNeedsARecordThatVerifies) {
    platform::MemoryStorage empty;
    // An empty storage has no record at all, so Export throws and does not hand out an empty code.
    EXPECT_THROW(SaveCode::Export(empty, kKeys), std::runtime_error);
    auto played = PlayedStorage();
    std::u16string chunk = played->GetString(PlayerPrefsPro::ChunkKey(0, kKeys.k1));
    // Flips a single bit in the middle character of the first stored chunk and writes it back past
    // PlayerPrefsPro, so nothing recomputes a check for it. The record no longer verifies, and
    // damaged progress must not become a code.
    chunk[chunk.size() / 2] ^= 4;
    played->SetString(PlayerPrefsPro::ChunkKey(0, kKeys.k1), chunk);
    EXPECT_THROW(SaveCode::Export(*played, kKeys), std::runtime_error);
}

}  // namespace
}  // namespace app
