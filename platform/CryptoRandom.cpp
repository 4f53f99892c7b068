/*
 * Supplies random bytes from the system or from a seed, and formats sixteen of them as a GUID; the
 * seeded source repeats its output for the same seed and the same sequence of Fill sizes.
 */
#include "platform/CryptoRandom.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

void SystemCryptoRandom::Fill(uint8_t* out, size_t n) {
    // getentropy refuses requests above 256 bytes.
    while (n > 0) {
        const size_t chunk = std::min<size_t>(n, 256);
        if (getentropy(out, chunk) != 0) {
            throw std::runtime_error(std::string("system random source failed: ") + std::strerror(errno));
        }
        out += chunk;
        n -= chunk;
    }
}

SeededCryptoRandom::SeededCryptoRandom(uint64_t seed) : state(seed) {}

void SeededCryptoRandom::Fill(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
        // Each step yields eight bytes and a shorter tail discards the rest, so two Fill calls of
        // 4 bytes take two steps and differ from one call of 8.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (size_t b = 0; b < 8 && i + b < n; ++b) out[i + b] = uint8_t(z >> (8 * b));
    }
}

std::string NewGuid(CryptoRandom& random) {
    uint8_t bytes[16];
    random.Fill(bytes, sizeof bytes);
    // Only the high bits are forced: 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant 10xx
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace platform
