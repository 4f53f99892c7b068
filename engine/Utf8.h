#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The one UTF-8 encoder of the core: JSON escapes, UTF-16 storage text and the digests of the
// preference store all write code points through it, so they agree byte for byte.
namespace engine::utf8 {

/// What a lone surrogate or a malformed sequence becomes.
constexpr char32_t kReplacement = 0xFFFD;

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

/// The code point of a high and a low surrogate.
constexpr char32_t FromSurrogates(char32_t high, char32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

/// The code point of the UTF-16 text at `i`, which moves past it: a surrogate pair is one
/// code point, a lone surrogate reads as kReplacement.
constexpr char32_t NextCodePoint(std::u16string_view text, size_t& i) {
    char32_t unit = text[i++];
    if (!IsSurrogate(unit)) return unit;
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i]))
        return FromSurrogates(unit, text[i++]);
    return kReplacement;
}

/// Writes the UTF-8 bytes of `cp` (one to four) at `out` and returns how many.
inline size_t Encode(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

/// Appends the UTF-8 bytes of `cp`.
inline void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    char bytes[4];
    out.append(bytes, Encode(cp, bytes));
}

}  // namespace engine::utf8
