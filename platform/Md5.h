#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// Streaming MD5 digest (RFC 1321).
class Md5 {
public:
    Md5();

    /// Adds bytes to the message.
    void Update(std::string_view bytes);
    /// The 16 digest bytes of everything added; the digest then starts over on an empty message.
    std::array<uint8_t, 16> Final();
    /// Final() as 32 lowercase hexadecimal digits, most significant digit of each byte first.
    std::string FinalHex();

private:
    void Reset();
    void Transform(const uint8_t* block);

    uint32_t state[4];           // a, b, c, d of the running digest
    uint64_t length = 0;         // message length in bytes so far
    uint8_t buffer[64];          // bytes of an unfinished block
    size_t buffered = 0;         // bytes used in buffer
};

/// MD5 of the bytes as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view bytes);

}  // namespace platform
