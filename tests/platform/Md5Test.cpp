/*
 * Checks the MD5 code against published digests, against OpenSSL on random data, and against
 * itself when the input arrives in pieces. The random engines have fixed seeds, so a failure can
 * be repeated.
 */
#include "platform/Md5.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <random>

namespace {

using platform::Md5;
using platform::Md5Hex;

TEST(Md5Test, MatchesRfc1321Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : vectors) EXPECT_EQ(Md5Hex(message), digest) << message;
}

std::string OpenSslMd5Hex(const std::string& bytes) {
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    // Room for 32 digits and a terminator. Each snprintf writes two digits and a zero byte, which
    // the next one overwrites.
    char hex[33];
    for (int i = 0; i < 16; ++i) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

TEST(Md5Test, MatchesOpenSslOnRandomInputs) {
    std::mt19937 random(1321);
    for (int n = 0; n < 200; ++n) {
        std::string bytes(std::uniform_int_distribution<size_t>(0, 5000)(random), '\0');
        for (char& byte : bytes) byte = char(random());
        EXPECT_EQ(Md5Hex(bytes), OpenSslMd5Hex(bytes)) << "length " << bytes.size();
    }
}

// Pieces that straddle block and padding boundaries must give the one-shot digest.
TEST(Md5Test, StreamingMatchesOneShotAndStartsOver) {
    std::mt19937 random(7);
    std::string bytes(1000, '\0');
    for (char& byte : bytes) byte = char(random());
    // A block is 64 bytes, and padding adds one byte and an 8-byte length: 55 bytes still fit in
    // one block, 56 do not.
    for (size_t piece : {1, 55, 56, 63, 64, 65, 333}) {
        Md5 md5;
        // substr shortens the last piece: with 333, three full pieces cover 999 bytes and one byte
        // remains.
        for (size_t at = 0; at < bytes.size(); at += piece) md5.Update(std::string_view(bytes).substr(at, piece));
        EXPECT_EQ(md5.FinalHex(), Md5Hex(bytes)) << "piece " << piece;
        // Used again without a reset, so FinalHex must have restored the starting state.
        md5.Update("abc");
        EXPECT_EQ(md5.FinalHex(), "900150983cd24fb0d6963f7d28e17f72");
    }
}

}  // namespace
