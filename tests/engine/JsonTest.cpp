/*
 * Pins down how JSON text is parsed, dumped and quoted, and how numbers are turned into text. Most
 * tests are tables: each row goes through the parser or a formatter and is compared with exact
 * text, a UTF-8 string or an error offset. The number tests at the end go the other way,
 * formatting a value, reading it back and comparing bits. For floats they also count digits with a
 * printf-based search, so the formatter is measured against an independent idea of "shortest". The
 * random tests use fixed seeds and repeat the same values on each run.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "engine/Json.h"

namespace engine::json {
namespace {

// Yields an empty string when parsing fails, so the caller's comparison fails too instead of
// dereferencing a missing value. The check is an EXPECT because gtest's ASSERT macros need a
// function returning void.
std::string RoundTrip(std::string_view text) {
    std::string error;
    auto value = Parse(text, &error);
    EXPECT_TRUE(value) << text << " -> " << error;
    return value ? Dump(*value) : "";
}

TEST(JsonTest, DumpIsCompactAndKeepsMemberOrder) {
    struct Case {
        const char* text;
        const char* dumped;
    };
    // An integer literal that fits 64 bits keeps its digits, as the 2^53 + 1 row shows; one too
    // large for that, like the 24-digit row, comes back as the shortest double. Fractions and
    // exponents are rewritten in that form as well, so 3.0 loses its point.
    const Case cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n{ \"b\" : [ true , false , null ] , \"a\" : -12 }\n", R"({"b":[true,false,null],"a":-12})"},
        {R"({"z":{"y":[[],{}]},"x":""})", R"({"z":{"y":[[],{}]},"x":""})"},
        {"3.0", "3"},
        {"-1.5e3", "-1500"},
        {"0.1", "0.1"},
        {"1E-7", "1e-7"},
        {"9007199254740993", "9007199254740993"},  // past double precision, kept exact
        {"-9223372036854775808", "-9223372036854775808"},
        {"123456789012345678901234", "1.2345678901234569e+23"},
        {R"("\u00e9\u20ac")", "\"\xC3\xA9\xE2\x82\xAC\""},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.text), c.dumped) << c.text;
}

TEST(JsonTest, StringEscapes) {
    auto value = Parse(R"("q\"b\\s\/\b\f\n\r\t\u0000\u001f")");
    ASSERT_TRUE(value);
    // The explicit length of 13 is needed because the text holds a NUL: built from the pointer
    // alone, the expected string would stop after the tab.
    EXPECT_EQ(value->AsString(), std::string("q\"b\\s/\b\f\n\r\t\0\x1f", 13));
    EXPECT_EQ(Dump(*value), R"("q\"b\\s/\u0008\u000c\u000a\u000d\u0009\u0000\u001f")");
    EXPECT_EQ(Quote("a\"\\\x01\xC3\xA9/"), "\"a\\\"\\\\\\u0001\xC3\xA9/\"");
}

TEST(JsonTest, SurrogateEscapes) {
    struct Case {
        const char* text;
        const char* utf8;
    };
    // A pair is joined as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00): d83d and de00 give
    // 0x10000 + 0xF400 + 0x200 = 0x1F600. A half without its partner becomes U+FFFD, the bytes EF
    // BF BD, and parsing goes on. In the last row the second high half must still be free to pair
    // after the first is replaced.
    const Case cases[] = {
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // pair -> U+1F600
        {R"("\uD800\uDC00")", "\xF0\x90\x80\x80"},  // lowest pair, upper-case hex
        {R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},  // highest pair
        {R"("\ud800x")", "\xEF\xBF\xBDx"},          // lone high
        {R"("\udc00")", "\xEF\xBF\xBD"},            // lone low
        {R"("\ud800\u0041")",
         "\xEF\xBF\xBD"
         "A"},                                                        // high then a plain escape
        {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // high then a pair
    };
    for (const Case& c : cases) {
        auto value = Parse(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->AsString(), c.utf8) << c.text;
    }
}

TEST(JsonTest, FindTakesTheLastDuplicate) {
    auto value = Parse(R"({"a":1,"b":2,"a":3})");
    ASSERT_TRUE(value);
    ASSERT_NE(value->Find("a"), nullptr);
    EXPECT_EQ(value->Find("a")->AsNumber(), 3);
    EXPECT_EQ(value->Find("c"), nullptr);
    // Duplicates are kept in the member list; it is the lookup that prefers the later one.
    EXPECT_EQ(value->AsMembers().size(), 3u);
}

TEST(JsonTest, NumberKinds) {
    // The kind depends on how the number is spelled, not on its value: 7, 7.0 and 7e0 are equal,
    // yet just the first counts as an integer literal. For -0 the sign has to survive the integer
    // spelling, hence signbit, since -0 == 0.
    auto value = Parse("[7,7.0,7e0,-0,1e-400]");
    ASSERT_TRUE(value);
    const auto& items = value->AsArray();
    EXPECT_TRUE(items[0].IsIntegerLiteral());
    EXPECT_EQ(items[0].AsExactInteger(), 7);
    EXPECT_FALSE(items[1].IsIntegerLiteral());
    EXPECT_FALSE(items[1].AsExactInteger());
    EXPECT_FALSE(items[2].IsIntegerLiteral());
    EXPECT_TRUE(std::signbit(items[3].AsNumber()));
    EXPECT_TRUE(std::signbit(items[3].AsFloat()));
    EXPECT_EQ(items[4].AsNumber(), 0);  // underflow reads as zero
}

TEST(JsonTest, ErrorsNameTheByteOffset) {
    struct Case {
        // A std::string rather than a char pointer, because the nesting row is built at run time.
        std::string text;
        size_t offset;
    };
    // The offset is generally the byte where reading could not go on: in "[1,]" it is the bracket
    // at 3, and in "01" the second digit, as a leading zero ends the number. Misspelt words and
    // numbers too large for a double point at their first byte instead, so "[-1e400]" reports 1.
    // The last row shows that nesting is bounded: the error comes at byte 257, long before the
    // input ends.
    const Case cases[] = {
        {"", 0},
        {"   ", 3},
        {"[1,]", 3},
        {"[1 2]", 3},
        {"[", 1},
        {R"({"a" 1})", 5},
        {R"({"a":1,})", 7},
        {R"({1:2})", 1},
        {"01", 1},
        {"1.", 2},
        {"1e", 2},
        {"-", 1},
        {".5", 0},
        {"+1", 0},
        {"NaN", 0},
        {"tru", 0},
        {"nul", 0},
        {"1 x", 2},
        {"\"abc", 4},
        {"\"a\nb\"", 2},
        {R"("\x")", 2},
        {R"("\u12g4")", 5},
        {R"("\u12)", 3},
        {"1e400", 0},
        {"[-1e400]", 1},
        {std::string(1000, '['), 257},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.text, &error)) << c.text;
        // The colon is part of the search so that an expected offset of 1 cannot match a message
        // naming byte 12.
        EXPECT_NE(error.find("byte " + std::to_string(c.offset) + ":"), std::string::npos)
            << c.text << " -> " << error;
    }
}

TEST(JsonTest, FormatFloatTable) {
    struct Case {
        float value;
        const char* text;
    };
    // Plain notation holds from 0.000001 up to 1e20 and the exponent form takes over at 1e-7 and
    // 1e21. NaN and the infinities have no JSON spelling and become 0, while negative zero keeps
    // its sign.
    const Case cases[] = {
        {0.1f, "0.1"},
        {1.7f, "1.7"},
        {3.73f, "3.73"},
        {1 / 3.f, "0.33333334"},
        {16777216.f, "16777216"},
        {1e-45f, "1e-45"},  // smallest denormal
        {FLT_MAX, "3.4028235e+38"},
        {-0.f, "-0"},
        {0.f, "0"},
        {3.f, "3"},
        {5000.f, "5000"},
        {-12.5f, "-12.5"},
        {6666.6665f, "6666.6665"},
        {0.000001f, "0.000001"},
        {1e-7f, "1e-7"},
        {1e20f, "100000000000000000000"},
        {1e21f, "1e+21"},
        {std::numeric_limits<float>::quiet_NaN(), "0"},
        {std::numeric_limits<float>::infinity(), "0"},
        {-std::numeric_limits<float>::infinity(), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text);
}

TEST(JsonTest, FormatDoubleAndIntTable) {
    EXPECT_EQ(FormatDouble(0.1), "0.1");
    EXPECT_EQ(FormatDouble(1 / 3.), "0.3333333333333333");
    EXPECT_EQ(FormatDouble(9007199254740992.), "9007199254740992");
    EXPECT_EQ(FormatDouble(1e300), "1e+300");
    EXPECT_EQ(FormatDouble(5e-324), "5e-324");
    EXPECT_EQ(FormatDouble(-0.0), "-0");
    EXPECT_EQ(FormatInt(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(FormatInt(42), "42");
}

// Copies the bytes because a cast would convert the number instead. Both types must have the same
// size, as the copy takes as many bytes as Real has.
template <class Bits, class Real>
Real FromBits(Bits bits) {
    Real value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The fewest significant digits that read back to `value`, by printf and strtof.
int ShortestDigitCount(float value) {
    char buffer[64];
    // The loop has no upper bound because nine significant digits identify any finite float;
    // callers must not pass NaN or an infinity. The %e format prints one digit before the point,
    // hence the precision of digits - 1.
    for (int digits = 1;; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        float back = std::strtof(buffer, nullptr);
        // Compares bits, not values, so that -0 is not accepted as 0.
        if (std::memcmp(&back, &value, sizeof value) == 0) return digits;
    }
}

// Counts digits without the sign, the point, leading zeros, the exponent and trailing zeros:
// "0.33333334" gives 8 and "100000000000000000000" gives 1. Zero leaves nothing over and counts as
// 1, which agrees with the one digit %e needs for it.
int SignificantDigits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits.empty() ? 1 : static_cast<int>(digits.size());
}

// Reads the text with both strtof and the parser, so a mistake shared by the formatter and the
// parser would still show. A failed ASSERT leaves this helper but not the loop that called it.
void ExpectShortestReadBack(float value) {
    std::string text = FormatFloat(value);
    float back = std::strtof(text.c_str(), nullptr);
    auto parsed = Parse(text);
    ASSERT_TRUE(parsed) << text;
    float parsedBack = parsed->AsFloat();
    ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    ASSERT_EQ(std::memcmp(&parsedBack, &value, sizeof value), 0) << text;
    ASSERT_EQ(SignificantDigits(text), ShortestDigitCount(value)) << text;
}

TEST(JsonTest, RandomFloatsReadBackBitIdenticalWithShortestText) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 100000; ++i) {
        float value = FromBits<uint32_t, float>(static_cast<uint32_t>(random()));
        // Random bits also form NaN and infinities, which are written as 0 and could not read
        // back.
        if (!std::isfinite(value)) continue;
        ExpectShortestReadBack(value);
    }
}

TEST(JsonTest, GameLikeFloatsReadBackWithShortestText) {
    // Prices, multipliers and timers: decimals with few digits, their float neighbours, powers of ten.
    for (int k = 1; k <= 200000; k += 37) {
        for (float scale : {1e-3f, 0.01f, 0.1f, 1 / 3.f, 1.1f}) {
            float value = static_cast<float>(k) * scale;
            ExpectShortestReadBack(value);
            // The neighbours one step below and above usually need many more digits than the value
            // itself, and a formatter that rounds too eagerly would merge them with it.
            ExpectShortestReadBack(std::nextafter(value, 0.f));
            ExpectShortestReadBack(-std::nextafter(value, HUGE_VALF));
        }
    }
    // Covers the powers of ten a float can hold, from the denormals to just under FLT_MAX. The
    // step below 1e-45 is zero, so that case is exercised too.
    for (int e = -45; e <= 38; ++e) {
        float value = std::pow(10.f, static_cast<float>(e));
        if (value == 0 || !std::isfinite(value)) continue;
        ExpectShortestReadBack(value);
        ExpectShortestReadBack(std::nextafter(value, 0.f));
        ExpectShortestReadBack(std::nextafter(value, HUGE_VALF));
    }
}

TEST(JsonTest, RandomDoublesReadBackBitIdentical) {
    std::mt19937_64 random(20240611);
    for (int i = 0; i < 20000; ++i) {
        // Doubles are checked for an exact read-back, not for having the fewest digits.
        double value = FromBits<uint64_t, double>(random());
        if (!std::isfinite(value)) continue;
        std::string text = FormatDouble(value);
        auto parsed = Parse(text);
        ASSERT_TRUE(parsed) << text;
        double back = parsed->AsNumber();
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

}  // namespace
}  // namespace engine::json
