#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// Source of random bytes for identifiers (UUIDs, user ids).
class CryptoRandom {
public:
    virtual ~CryptoRandom() = default;
    /// Fills out[0..n) with random bytes.
    virtual void Fill(uint8_t* out, size_t n) = 0;
};

/// The operating system's cryptographic source (getentropy; the browser's crypto on the web).
class SystemCryptoRandom final : public CryptoRandom {
public:
    /// Throws std::runtime_error when the system source fails.
    void Fill(uint8_t* out, size_t n) override;
};

/// Deterministic bytes from a seed, for tests and reproducible runs; not for real identifiers.
class SeededCryptoRandom final : public CryptoRandom {
public:
    explicit SeededCryptoRandom(uint64_t seed);
    void Fill(uint8_t* out, size_t n) override;

private:
    uint64_t state;  // splitmix64 counter
};

/// A random RFC 4122 version-4 UUID as lowercase text, 8-4-4-4-12 hexadecimal digits.
std::string NewGuid(CryptoRandom& random);

}  // namespace platform
