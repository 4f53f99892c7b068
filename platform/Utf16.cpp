#include "platform/Utf16.h"

#include <cstdint>

#include "engine/Utf8.h"

namespace platform {

namespace {

constexpr char32_t REPLACEMENT = engine::utf8::kReplacement;

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (cp >> 10));
        out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    }
}

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Decodes one sequence at text[i]; returns the code point (REPLACEMENT when malformed) and
// advances i past the sequence, or past its longest valid prefix when malformed.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    const uint8_t lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80) return lead;
    int length;
    char32_t cp;
    uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return REPLACEMENT;
    }
    for (int n = 1; n < length; ++n) {
        if (i >= text.size()) return REPLACEMENT;
        const uint8_t byte = static_cast<uint8_t>(text[i]);
        if (n == 1 ? (byte < low || byte > high) : !IsContinuation(byte)) return REPLACEMENT;
        cp = (cp << 6) | (byte & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    size_t i = 0;
    while (i < text.size()) engine::utf8::Append(out, engine::utf8::NextCodePoint(text, i));
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) AppendUtf16(out, DecodeUtf8(text, i));
    return out;
}

}  // namespace platform
