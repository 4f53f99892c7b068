#include "platform/Utf16.h"

#include <gtest/gtest.h>

namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;

struct EncodeCase {
    std::u16string text;
    std::string utf8;
};

TEST(Utf16Test, EncodesToUtf8WithLoneSurrogatesReplaced) {
    const EncodeCase cases[] = {
        {u"", ""},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\u00A6\u00A7", "\xC2\xA6\xC2\xA7"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\xFFFF", "\xEF\xBF\xBF"},
        {u"x\xD800", "x\xEF\xBF\xBD"},                           // high surrogate at the end
        {u"\xD800y", "\xEF\xBF\xBDy"},                           // high surrogate before a non-surrogate
        {u"\xDFFF", "\xEF\xBF\xBD"},                             // lone low surrogate
        {u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // reversed pair: two replacements
        {u"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"}, // the second high one pairs
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8) << testing::PrintToString(c.utf8);
}

TEST(Utf16Test, DecodesUtf8) {
    const EncodeCase cases[] = {
        {u"", ""},
        {u"a\u00A6\u20AC\U0001F600", "a\xC2\xA6\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {u"\uFFFD\uFFFD", "\xC0\xAF"},             // overlong lead bytes are never valid
        {u"\uFFFD\uFFFD\uFFFD", "\xED\xA0\x80"},   // an encoded surrogate
        {u"\uFFFDA", "\xE1\x80" "A"},              // truncated sequence: one replacement
        {u"\uFFFD", "\xF0\x9F\x98"},               // truncated at the end
        {u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xF4\x90\x80\x80"},  // above U+10FFFF
        {u"\uFFFD", "\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.text) << testing::PrintToString(c.utf8);
}

TEST(Utf16Test, RoundTripsEveryScalarValue) {
    std::u16string text;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x10000) {
            text += char16_t(cp);
        } else {
            text += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            text += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
    }
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

}  // namespace
