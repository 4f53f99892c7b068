/*
 * Checks that Inflate undoes Deflate, that it also reads block types Deflate does not produce, and
 * that it turns down malformed input. Inflate takes the packed bytes and the largest output the
 * caller accepts, and answers with an empty optional on failure. The shipped game data serves as
 * the realistic sample for the round trip, the size check and the damage tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/Deflate.h"

namespace engine {
namespace {

// A file that cannot be opened yields an empty string, and the size test then fails because 0 < 0
// is false.
std::string ShippedRecord() {
    std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/GameData.json");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DeflateTest, RoundTripsTextsOfEveryShape) {
    std::string random;
    uint32_t x = 12345;
    // The fixed seed gives the same bytes on each run. The top eight bits are taken because the
    // low bits of such a generator repeat after short periods.
    for (int i = 0; i < 5000; ++i) random.push_back(static_cast<char>((x = x * 1103515245u + 12345u) >> 24));
    const std::string cases[] = {
        "",
        "a",
        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "abcabcabcabcabcabcxyz",
        std::string(70000, 'z'),  // matches of the longest length, distances up to the window
        random,                   // almost nothing to match
        ShippedRecord(),
    };
    for (const std::string& text : cases) {
        std::optional<std::string> back = Inflate(Deflate(text), text.size());
        ASSERT_TRUE(back) << text.size();
        EXPECT_EQ(*back, text);
    }
}

TEST(DeflateTest, TheGameRecordShrinksToLessThanHalf) {
    const std::string record = ShippedRecord();
    EXPECT_LT(Deflate(record).size() * 2, record.size());
}

// Block types this encoder does not write, as zlib writes them (raw, without its header).
TEST(DeflateTest, ReadsEveryBlockType) {
    // The length is passed explicitly because the data holds a zero byte, where a plain C string
    // would end: five header bytes plus five letters make 10.
    const std::string stored(
        "\x01\x05\x00\xfa\xff"
        "hello",
        10);
    EXPECT_EQ(Inflate(stored, 100).value_or("?"), "hello");
    const std::string fixed("\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x90\x00", 10);
    EXPECT_EQ(Inflate(fixed, 100).value_or("?"), "hello hello hello");
}

TEST(DeflateTest, RefusesDamagedShortOrOverlongStreams) {
    const std::string text = ShippedRecord();
    const std::string packed = Deflate(text);
    EXPECT_FALSE(Inflate(packed.substr(0, packed.size() / 2), text.size())) << "cut short";
    EXPECT_FALSE(Inflate(packed + "x", text.size())) << "bytes after the last block";
    EXPECT_FALSE(Inflate(packed, text.size() - 1)) << "more than the caller allows";
    EXPECT_FALSE(Inflate(std::string("\x07", 1), 100)) << "block type 3";
    EXPECT_FALSE(Inflate(std::string("\x01\x05\x00\xfa\xfe"
                                     "hello",
                                     10),
                         100))
        << "stored length check";
    EXPECT_FALSE(Inflate(std::string("\x03\x02\x00", 3), 100)) << "distance before the start";
    // Any changed byte either fails or decodes to something else; it never reads past the input.
    for (size_t i = 0; i < packed.size(); i += 7) {
        std::string changed = packed;
        // XOR with a nonzero constant guarantees that the byte really changes.
        changed[i] = static_cast<char>(changed[i] ^ 0x5a);
        // Twice the original size leaves room for damaged streams that decode to something longer.
        std::optional<std::string> out = Inflate(changed, text.size() * 2);
        if (out) {
            EXPECT_NE(*out, text) << i;
        }
    }
}

}  // namespace
}  // namespace engine
