/*
 * Packs text into a raw DEFLATE stream and unpacks such streams again. Writing takes two passes:
 * the text first becomes tokens, whose symbol counts decide the Huffman code lengths, and then
 * lengths and tokens go out through one bit writer. Reading goes block by block and appends to a
 * single output string, which doubles as the window that references copy from. Both sides share
 * the base and extra-bit tables and number their codes from the lengths alone, so that numbering
 * must agree.
 */
#include "engine/Deflate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr int kMaxBits = 15;       // longest literal/length or distance code
constexpr int kMaxLengthBits = 7;  // longest code of the code-length alphabet
constexpr int kLitLenCodes = 286;
constexpr int kDistCodes = 30;
constexpr size_t kWindow = 32768;
constexpr size_t kMinMatch = 3;
constexpr size_t kMaxMatch = 258;
constexpr int kChainLimit = 256;  // candidates tried per position: the texts are small

// Smallest match length of each length symbol, counted from 257; the next table gives the extra
// bits added to it. Index 12 has base 19 and 2 bits, so it covers 19 to 22. The symbol searches
// need both base tables in ascending order.
constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code-length alphabet's lengths are sent.
constexpr std::array<uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

// ---- writing --------------------------------------------------------------------------------

class BitWriter {
public:
    /// The low `count` bits of `value`, least significant first.
    void Bits(uint32_t value, int count) {
        // Fewer than 8 bits are left over between calls, so the buffer has ample room. The value
        // is not masked: bits above `count` would mix into what follows.
        buffer_ |= uint64_t(value) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<char>(buffer_ & 0xff));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }
    /// A Huffman code: sent most significant bit first.
    void Code(uint32_t code, int length) {
        // Bits sends the low bit first, so the code is mirrored: 110 of length 3 goes in as 011,
        // and its leading 1 leaves first.
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Bits(reversed, length);
    }
    std::string Finish() {
        if (filled_ > 0) out_.push_back(static_cast<char>(buffer_ & 0xff));
        return std::move(out_);
    }

private:
    std::string out_;
    uint64_t buffer_ = 0;
    int filled_ = 0;
};

// One step of the text. No match has length 0, so that value can mark a literal.
struct Token {
    uint16_t length;    // 0: a literal
    uint16_t distance;  // or the literal byte
};

// Counts equal bytes from two positions, `from` being the earlier. The match may run past `at`
// into itself: in "aaaa" with at 1 and from 0 it is 3 long, which the reader reproduces by copying
// byte by byte.
size_t MatchLength(std::string_view data, size_t at, size_t from) {
    const size_t most = std::min(kMaxMatch, data.size() - at);
    size_t n = 0;
    while (n < most && data[from + n] == data[at + n]) ++n;
    return n;
}

/// Greedy LZ77 over hash chains of three-byte prefixes.
std::vector<Token> Tokens(std::string_view data) {
    constexpr size_t kHashSize = 1 << 14;
    // The latest position for a hash is in head, and previous links a position to the one before
    // it with the same hash; -1 ends a chain.
    std::vector<int32_t> head(kHashSize, -1);
    std::vector<int32_t> previous(data.size(), -1);
    auto hash = [&](size_t i) -> size_t {
        return ((size_t(uint8_t(data[i])) << 10) ^ (size_t(uint8_t(data[i + 1])) << 5) ^
                uint8_t(data[i + 2])) &
               (kHashSize - 1);
    };
    auto insert = [&](size_t i) {
        if (i + kMinMatch > data.size()) return;
        const size_t h = hash(i);
        previous[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < data.size()) {
        size_t bestLength = 0, bestDistance = 0;
        if (at + kMinMatch <= data.size()) {
            int tries = kChainLimit;
            // Chains run from newest to oldest, so the first candidate beyond the window ends the
            // search. A later one must be strictly longer to win, so equal lengths keep the
            // nearest distance, which takes no more extra bits.
            for (int32_t c = head[hash(at)]; c >= 0 && at - size_t(c) <= kWindow && tries-- > 0;
                 c = previous[size_t(c)]) {
                const size_t length = MatchLength(data, at, size_t(c));
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - size_t(c);
                    if (length == kMaxMatch) break;
                }
            }
        }
        const size_t step = bestLength >= kMinMatch ? bestLength : 1;
        if (bestLength >= kMinMatch)
            tokens.push_back({uint16_t(bestLength), uint16_t(bestDistance)});
        else
            tokens.push_back({0, uint8_t(data[at])});
        // Positions inside a match are entered too, so later text can refer to them. Entering
        // comes after the search, or a position would find itself at distance 0. "abcabc" gives
        // three literals and then length 3, distance 3.
        for (size_t i = 0; i < step; ++i) insert(at + i);
        at += step;
    }
    return tokens;
}

// Index of the largest base not above the length, which must be at least 3; the caller adds 257.
// Length 20 gives 12, base 19, with 1 left for the extra bits. Length 258 has an entry of its own,
// 28.
int LengthSymbol(size_t length) {
    int s = 28;
    while (kLengthBase[size_t(s)] > length) --s;
    return s;
}

// The same search for distances from 1 up: 100 gives 13, base 97, with 3 left over.
int DistanceSymbol(size_t distance) {
    int s = 29;
    while (kDistBase[size_t(s)] > distance) --s;
    return s;
}

/// Huffman code lengths for the frequencies, none longer than `limit`. Too long a code is cured
/// by flattening the frequencies and building again, which converges on a balanced code.
std::vector<uint8_t> CodeLengths(std::vector<uint32_t> freq, int limit) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    for (;;) {
        struct Node {
            uint64_t weight;
            int left, right;  // -1: a leaf, whose symbol is `left`'s complement
        };
        std::vector<Node> nodes;
        std::vector<int> live;
        for (size_t s = 0; s < freq.size(); ++s) {
            if (freq[s] == 0) continue;
            nodes.push_back({freq[s], ~int(s), -1});
            live.push_back(int(nodes.size()) - 1);
        }
        std::fill(lengths.begin(), lengths.end(), 0);
        if (live.empty()) return lengths;
        if (live.size() == 1) {  // one symbol still needs a one-bit code
            lengths[size_t(~nodes[0].left)] = 1;
            return lengths;
        }
        while (live.size() > 1) {
            // Ties broken by node, so every standard library builds the same code for the same text.
            std::sort(live.begin(), live.end(), [&](int a, int b) {
                const uint64_t wa = nodes[size_t(a)].weight, wb = nodes[size_t(b)].weight;
                return wa != wb ? wa > wb : a > b;
            });
            // The order is heaviest first, so the two lightest nodes are at the back. Frequencies
            // 5, 1, 1 join the two ones into 2 and then that with 5, giving lengths 1, 2, 2.
            const int a = live.back();
            live.pop_back();
            const int b = live.back();
            live.pop_back();
            nodes.push_back({nodes[size_t(a)].weight + nodes[size_t(b)].weight, a, b});
            live.push_back(int(nodes.size()) - 1);
        }
        int longest = 0;
        std::vector<std::pair<int, int>> walk = {{live[0], 0}};
        while (!walk.empty()) {
            auto [n, depth] = walk.back();
            walk.pop_back();
            const Node& node = nodes[size_t(n)];
            if (node.right < 0) {
                lengths[size_t(~node.left)] = uint8_t(depth);
                longest = std::max(longest, depth);
            } else {
                walk.push_back({node.left, depth + 1});
                walk.push_back({node.right, depth + 1});
            }
        }
        if (longest <= limit) return lengths;
        // Halving shrinks the differences while the added 1 keeps used symbols above zero: 100 and
        // 1 become 51 and 1.
        for (uint32_t& f : freq)
            if (f) f = f / 2 + 1;
    }
}

/// Canonical codes for the lengths.
std::vector<uint32_t> Codes(const std::vector<uint8_t>& lengths) {
    // The first code of a length goes to next: the codes one bit shorter are skipped and a zero
    // bit is appended. Lengths 2, 1, 3, 3 give 10, 0, 110, 111. Decoder assumes this numbering, so
    // the two must change together.
    std::array<uint32_t, kMaxBits + 2> count{}, next{};
    for (uint8_t l : lengths) ++count[l];
    count[0] = 0;
    uint32_t code = 0;
    for (int bits = 1; bits <= kMaxBits + 1; ++bits) {
        code = (code + count[size_t(bits) - 1]) << 1;
        next[size_t(bits)] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    return codes;
}

/// The literal/length and distance lengths as code-length symbols: (symbol, extra value).
std::vector<std::pair<uint8_t, uint8_t>> RunLengths(const std::vector<uint8_t>& lengths) {
    std::vector<std::pair<uint8_t, uint8_t>> out;
    for (size_t i = 0; i < lengths.size();) {
        const uint8_t l = lengths[i];
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == l) ++run;
        // Symbol 18 stands for 11 to 138 zeros and 17 for 3 to 10, sent as the excess over the
        // minimum. A longer run is cut and the rest is left to the next round.
        if (l == 0 && run >= 11) {
            run = std::min<size_t>(run, 138);
            out.emplace_back(18, uint8_t(run - 11));
        } else if (l == 0 && run >= 3) {
            out.emplace_back(17, uint8_t(run - 3));
        } else if (l != 0 && run >= 4) {
            // Symbol 16 repeats the previous length 3 to 6 times, so the length itself goes first
            // and a run needs at least 4. Nine 8s become 8, symbol 16 with extra 3 (six repeats),
            // then two plain 8s.
            run = std::min<size_t>(run, 7);
            out.emplace_back(l, 0);
            out.emplace_back(16, uint8_t(run - 4));
        } else {
            run = 1;
            out.emplace_back(l, 0);
        }
        i += run;
    }
    return out;
}

}  // namespace

std::string Deflate(std::string_view data) {
    const std::vector<Token> tokens = Tokens(data);
    std::vector<uint32_t> litFreq(kLitLenCodes, 0), distFreq(kDistCodes, 0);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            ++litFreq[t.distance];
        } else {
            ++litFreq[size_t(257 + LengthSymbol(t.length))];
            ++distFreq[size_t(DistanceSymbol(t.distance))];
        }
    }
    // The end-of-block symbol occurs once and needs a code even for empty input, where it is the
    // only symbol.
    litFreq[256] = 1;
    // A block with no match still sends a distance code; give it two so every decoder takes it.
    if (std::count_if(distFreq.begin(), distFreq.end(), [](uint32_t f) { return f > 0; }) < 2) {
        distFreq[0] = std::max<uint32_t>(distFreq[0], 1);
        distFreq[1] = std::max<uint32_t>(distFreq[1], 1);
    }
    const std::vector<uint8_t> litLengths = CodeLengths(litFreq, kMaxBits);
    const std::vector<uint8_t> distLengths = CodeLengths(distFreq, kMaxBits);
    size_t hlit = kLitLenCodes, hdist = kDistCodes;
    while (hlit > 257 && litLengths[hlit - 1] == 0) --hlit;
    while (hdist > 1 && distLengths[hdist - 1] == 0) --hdist;

    // Literal/length and distance lengths are sent as one sequence, so runs may cross between them.
    std::vector<uint8_t> all(litLengths.begin(), litLengths.begin() + long(hlit));
    all.insert(all.end(), distLengths.begin(), distLengths.begin() + long(hdist));
    const auto runs = RunLengths(all);
    std::vector<uint32_t> lengthFreq(19, 0);
    for (const auto& [symbol, extra] : runs) ++lengthFreq[symbol];
    const std::vector<uint8_t> lengthLengths = CodeLengths(lengthFreq, kMaxLengthBits);
    size_t hclen = 19;
    while (hclen > 4 && lengthLengths[kLengthOrder[hclen - 1]] == 0) --hclen;

    BitWriter out;
    out.Bits(1, 1);  // the last block
    out.Bits(2, 2);  // with codes of its own
    out.Bits(uint32_t(hlit - 257), 5);
    out.Bits(uint32_t(hdist - 1), 5);
    out.Bits(uint32_t(hclen - 4), 4);
    for (size_t i = 0; i < hclen; ++i) out.Bits(lengthLengths[kLengthOrder[i]], 3);
    const std::vector<uint32_t> lengthCodes = Codes(lengthLengths);
    for (const auto& [symbol, extra] : runs) {
        out.Code(lengthCodes[symbol], lengthLengths[symbol]);
        if (symbol == 16) out.Bits(extra, 2);
        if (symbol == 17) out.Bits(extra, 3);
        if (symbol == 18) out.Bits(extra, 7);
    }
    const std::vector<uint32_t> litCodes = Codes(litLengths);
    const std::vector<uint32_t> distCodes = Codes(distLengths);
    for (const Token& t : tokens) {
        if (t.length == 0) {
            out.Code(litCodes[t.distance], litLengths[t.distance]);
            continue;
        }
        const int ls = LengthSymbol(t.length);
        out.Code(litCodes[size_t(257 + ls)], litLengths[size_t(257 + ls)]);
        out.Bits(uint32_t(t.length - kLengthBase[size_t(ls)]), kLengthExtra[size_t(ls)]);
        const int ds = DistanceSymbol(t.distance);
        out.Code(distCodes[size_t(ds)], distLengths[size_t(ds)]);
        out.Bits(uint32_t(t.distance - kDistBase[size_t(ds)]), kDistExtra[size_t(ds)]);
    }
    out.Code(litCodes[256], litLengths[256]);
    return out.Finish();
}

// ---- reading --------------------------------------------------------------------------------

namespace {

class BitReader {
public:
    explicit BitReader(std::string_view in) : in_(in) {}
    /// `count` bits, least significant first; false once the input is exhausted.
    bool Bits(int count, uint32_t& value) {
        // A count of 0 succeeds even at the end of the input, which symbols without extra bits
        // rely on.
        value = 0;
        for (int i = 0; i < count; ++i) {
            if (at_ >= in_.size()) return false;
            value |= uint32_t((uint8_t(in_[at_]) >> bit_) & 1u) << i;
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return true;
    }
    /// Skips to the next byte boundary.
    void Align() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    size_t ByteAt() const { return at_; }
    /// True when nothing but the last byte's padding is left.
    bool AtEnd() const { return at_ == in_.size() || (at_ + 1 == in_.size() && bit_ != 0); }

private:
    std::string_view in_;
    size_t at_ = 0;
    int bit_ = 0;
};

/// A canonical Huffman decoding table: symbols sorted by code, counts per length.
struct Decoder {
    std::array<uint16_t, kMaxBits + 1> count{};
    std::vector<uint16_t> symbols;

    /// False for lengths that over-subscribe the code; an incomplete code is accepted and a
    /// code it lacks fails when read.
    bool Build(const uint8_t* lengths, size_t n) {
        count.fill(0);
        for (size_t s = 0; s < n; ++s) ++count[lengths[s]];
        // The codes still free at the current length: the number doubles with an added bit and
        // loses those in use. Lengths 2, 1, 3, 3 leave 1, 1, 0, a complete code.
        int left = 1;
        for (int bits = 1; bits <= kMaxBits; ++bits) {
            left = 2 * left - count[size_t(bits)];
            if (left < 0) return false;
        }
        // Start of the symbols of a given length, so the list is sorted by length and then by
        // symbol: lengths 2, 1, 3, 3 give 1, 0, 2, 3.
        std::array<uint16_t, kMaxBits + 2> offset{};
        for (int bits = 1; bits <= kMaxBits; ++bits)
            offset[size_t(bits) + 1] = uint16_t(offset[size_t(bits)] + count[size_t(bits)]);
        symbols.assign(n, 0);
        for (size_t s = 0; s < n; ++s)
            if (lengths[s]) symbols[offset[lengths[s]]++] = uint16_t(s);
        return true;
    }

    /// The next symbol; -1 when the input ends or holds a code this table lacks.
    int Read(BitReader& in) const {
        // The lowest code of the current length is first, and index is the place of its symbol.
        // With lengths 2, 1, 3, 3 the bits 1, 1, 0 find nothing at lengths 1 and 2, then give code
        // 6, first 6 and index 2, which is symbol 2.
        int code = 0, first = 0, index = 0;
        for (int bits = 1; bits <= kMaxBits; ++bits) {
            uint32_t bit;
            if (!in.Bits(1, bit)) return -1;
            code |= int(bit);
            const int n = count[size_t(bits)];
            if (code - n < first) return symbols[size_t(index + (code - first))];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

bool Stored(BitReader& in, std::string_view stream, std::string& out, size_t maxSize) {
    // A stored block starts on a byte boundary with its length and the complement of that length,
    // both low byte first.
    in.Align();
    const size_t at = in.ByteAt();
    if (at + 4 > stream.size()) return false;
    const uint32_t length = uint8_t(stream[at]) | uint32_t(uint8_t(stream[at + 1])) << 8;
    const uint32_t check = uint8_t(stream[at + 2]) | uint32_t(uint8_t(stream[at + 3])) << 8;
    if ((length ^ 0xffffu) != check || at + 4 + length > stream.size() || out.size() + length > maxSize)
        return false;
    out.append(stream.substr(at + 4, length));
    uint32_t skipped;
    // The bytes were taken straight from the stream, so the reader must be moved past the 4 header
    // bytes and the data to find the next block.
    for (size_t i = 0; i < 4 + length; ++i) in.Bits(8, skipped);
    return true;
}

bool Symbols(BitReader& in, const Decoder& lit, const Decoder& dist, std::string& out, size_t maxSize) {
    for (;;) {
        const int symbol = lit.Read(in);
        if (symbol < 0) return false;
        if (symbol < 256) {
            if (out.size() >= maxSize) return false;
            out.push_back(static_cast<char>(symbol));
            continue;
        }
        if (symbol == 256) return true;
        const size_t ls = size_t(symbol - 257);
        uint32_t extra;
        if (ls >= kLengthBase.size() || !in.Bits(kLengthExtra[ls], extra)) return false;
        const size_t length = kLengthBase[ls] + extra;
        const int ds = dist.Read(in);
        if (ds < 0 || size_t(ds) >= kDistBase.size() || !in.Bits(kDistExtra[size_t(ds)], extra)) return false;
        const size_t distance = kDistBase[size_t(ds)] + extra;
        // A reference may reach into earlier blocks, as out holds the whole output, but not before
        // its start.
        if (distance > out.size() || out.size() + length > maxSize) return false;
        // One byte at a time, because source and target may overlap: after "a", distance 1 and
        // length 4 append "aaaa".
        for (size_t i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
    }
}

// The code lengths that the format fixes for block type 1, so none are sent. The 30 five-bit
// distance codes leave two of 32 unused, which Build accepts and Read rejects.
bool FixedTables(Decoder& lit, Decoder& dist) {
    std::array<uint8_t, 288> lengths{};
    for (size_t s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    std::array<uint8_t, 30> distLengths{};
    distLengths.fill(5);
    return lit.Build(lengths.data(), lengths.size()) && dist.Build(distLengths.data(), distLengths.size());
}

bool DynamicTables(BitReader& in, Decoder& lit, Decoder& dist) {
    uint32_t hlit, hdist, hclen;
    if (!in.Bits(5, hlit) || !in.Bits(5, hdist) || !in.Bits(4, hclen)) return false;
    hlit += 257;
    hdist += 1;
    hclen += 4;
    // Five bits can ask for up to 288 and 32 codes, more than the lengths array holds.
    if (hlit > kLitLenCodes || hdist > kDistCodes) return false;
    std::array<uint8_t, 19> lengthLengths{};
    for (size_t i = 0; i < hclen; ++i) {
        uint32_t l;
        if (!in.Bits(3, l)) return false;
        lengthLengths[kLengthOrder[i]] = uint8_t(l);
    }
    Decoder lengthDecoder;
    if (!lengthDecoder.Build(lengthLengths.data(), lengthLengths.size())) return false;
    std::array<uint8_t, kLitLenCodes + kDistCodes> lengths{};
    // Both length lists are one sequence, so a repeat may run from the first into the second, but
    // not past the end.
    for (size_t i = 0; i < hlit + hdist;) {
        const int symbol = lengthDecoder.Read(in);
        if (symbol < 0) return false;
        if (symbol < 16) {
            lengths[i++] = uint8_t(symbol);
            continue;
        }
        uint32_t repeat;
        uint8_t value = 0;
        if (symbol == 16) {
            if (i == 0 || !in.Bits(2, repeat)) return false;
            value = lengths[i - 1];
            repeat += 3;
        } else if (symbol == 17) {
            if (!in.Bits(3, repeat)) return false;
            repeat += 3;
        } else {
            if (!in.Bits(7, repeat)) return false;
            repeat += 11;
        }
        if (i + repeat > hlit + hdist) return false;
        while (repeat-- > 0) lengths[i++] = value;
    }
    if (lengths[256] == 0) return false;  // a block must be able to end
    return lit.Build(lengths.data(), hlit) && dist.Build(lengths.data() + hlit, hdist);
}

}  // namespace

// Decodes into one string until the block marked last. An empty stream fails on the first read,
// and block type 3 leaves ok false and so fails like damaged data.
std::optional<std::string> Inflate(std::string_view stream, size_t maxSize) {
    BitReader in(stream);
    std::string out;
    for (;;) {
        uint32_t last, type;
        if (!in.Bits(1, last) || !in.Bits(2, type)) return std::nullopt;
        bool ok = false;
        if (type == 0) {
            ok = Stored(in, stream, out, maxSize);
        } else if (type == 1 || type == 2) {
            Decoder lit, dist;
            ok = (type == 1 ? FixedTables(lit, dist) : DynamicTables(in, lit, dist)) &&
                 Symbols(in, lit, dist, out, maxSize);
        }
        if (!ok) return std::nullopt;
        if (last) break;
    }
    if (!in.AtEnd()) return std::nullopt;
    return out;
}

}  // namespace engine
