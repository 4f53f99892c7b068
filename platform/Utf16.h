#pragma once

#include <string>
#include <string_view>

namespace platform {

/// UTF-8 bytes of UTF-16 text. Each lone surrogate becomes U+FFFD, as .NET's UTF8 encoder
/// does, so digests of stored text match the ones the record was written with.
std::string Utf16ToUtf8(std::u16string_view text);

/// UTF-16 code units of UTF-8 text. Each maximal invalid subsequence becomes one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace platform
