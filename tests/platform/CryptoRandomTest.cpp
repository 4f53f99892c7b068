/*
 * Checks the system and the seeded random sources, both directly through Fill and through the GUID
 * text that NewGuid makes from them. The system source must give differing output, the seeded one
 * the same stream for the same seed.
 */
#include "platform/CryptoRandom.h"

#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

using platform::NewGuid;
using platform::SeededCryptoRandom;
using platform::SystemCryptoRandom;

TEST(CryptoRandomTest, GuidIsVersion4Text) {
    SystemCryptoRandom system;
    SeededCryptoRandom seeded(42);
    // The third group must start with the version digit 4 and the fourth with 8, 9, a or b, the
    // variant bits.
    const std::regex format("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (int n = 0; n < 100; ++n) {
        for (platform::CryptoRandom* random : {static_cast<platform::CryptoRandom*>(&system),
                                               static_cast<platform::CryptoRandom*>(&seeded)}) {
            const std::string guid = NewGuid(*random);
            EXPECT_TRUE(std::regex_match(guid, format)) << guid;
        }
    }
}

TEST(CryptoRandomTest, SystemGuidsDiffer) {
    SystemCryptoRandom random;
    EXPECT_NE(NewGuid(random), NewGuid(random));
}

// More than getentropy's 256-byte limit in one call, and every byte written.
TEST(CryptoRandomTest, SystemFillsLargeBuffers) {
    SystemCryptoRandom random;
    std::vector<uint8_t> first(1000, 0), second(1000, 0);
    random.Fill(first.data(), first.size());
    random.Fill(second.data(), second.size());
    EXPECT_NE(first, second);
    // Ten random bytes are practically never all zero, so ten zeros mean the tail was not written.
    int zeroTail = 0;
    for (size_t i = 990; i < 1000; ++i) zeroTail += first[i] == 0;
    EXPECT_LT(zeroTail, 10);
}

TEST(CryptoRandomTest, SeededIsRepeatableAndDependsOnSeed) {
    SeededCryptoRandom a(5), b(5), c(6);
    const std::string first = NewGuid(a);
    EXPECT_EQ(first, NewGuid(b));
    EXPECT_NE(first, NewGuid(c));
    // The generator has moved on by one GUID, so its second differs from its first.
    EXPECT_NE(first, NewGuid(a));

    // An odd length takes a prefix of the same stream.
    uint8_t whole[16], part[13];
    SeededCryptoRandom(9).Fill(whole, sizeof whole);
    SeededCryptoRandom(9).Fill(part, sizeof part);
    EXPECT_TRUE(std::equal(part, part + sizeof part, whole));
}

}  // namespace
