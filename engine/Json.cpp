/*
 * Holds JSON values, writes them as compact text and parses text back. A number carries a double,
 * a float and, where it has one, an exact 64-bit integer, with flags that choose the form to
 * write, so that a float or a large integer is not printed from its double. The parser is
 * recursive descent over a string view with one position; its methods return false on failure, and
 * the error text names the byte. Number conversion avoids the C locale or undoes its effect.
 */
#include "engine/Json.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "engine/Utf8.h"

namespace engine::json {

// ---------------------------------------------------------------- Value

Value Value::Bool(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

Value Value::Number(double d) {
    Value v;
    v.kind_ = Kind::Number;
    v.number_ = d;
    v.float_ = static_cast<float>(d);
    return v;
}

// The flag makes NumberTo print the shortest text for the float: 0.1f gives 0.1, while its double
// would give 0.10000000149011612.
Value Value::Float(float f) {
    Value v = Number(f);
    v.float_ = f;
    v.isFloat_ = true;
    return v;
}

// The double may be rounded above 2^53; int_ keeps the exact value for printing and comparing.
Value Value::Integer(int64_t i) {
    Value v = Number(static_cast<double>(i));
    v.integerLiteral_ = true;
    v.exactInteger_ = true;
    v.int_ = i;
    return v;
}

Value Value::String(std::string s) {
    Value v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}

Value Value::MakeArray(Array items) {
    Value v;
    v.kind_ = Kind::Array;
    v.array_ = std::move(items);
    return v;
}

Value Value::MakeObject(Members members) {
    Value v;
    v.kind_ = Kind::Object;
    v.members_ = std::move(members);
    return v;
}

// The flag is set by Integer and by parsing an integer literal that fits int64_t. Number(5) leaves
// it off and gives nothing here, although its value is whole.
std::optional<int64_t> Value::AsExactInteger() const {
    if (kind_ != Kind::Number || !exactInteger_) return std::nullopt;
    return int_;
}

// Searches from the back, so the last of several members with one name wins; the parser keeps
// duplicates. The pointer leads into members_, so adding members may invalidate it.
const Value* Value::Find(std::string_view key) const {
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

Value* Value::Find(std::string_view key) {
    return const_cast<Value*>(static_cast<const Value*>(this)->Find(key));
}

bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Null:
            return true;
        case Kind::Bool:
            return bool_ == other.bool_;
        case Kind::Number:
            // Two exact integers are compared as such, since 2^53 and 2^53 + 1 share one double.
            // Otherwise the doubles decide, so 1 equals 1.0.
            if (exactInteger_ && other.exactInteger_) return int_ == other.int_;
            return number_ == other.number_;
        case Kind::String:
            return string_ == other.string_;
        case Kind::Array:
            return array_ == other.array_;
        case Kind::Object:
            // Compares in stored order, so the same members in another order are not equal.
            return members_ == other.members_;
    }
    return false;
}

// ---------------------------------------------------------------- numbers

namespace {

// printf and strtod follow LC_NUMERIC; JSON always uses '.'.
char LocaleDecimalPoint() {
    const char* point = std::localeconv()->decimal_point;
    return point && *point ? *point : '.';
}

// Splits "-1.2345e+07" (printf %e) into sign, digits without trailing zeros, exponent.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;  // of the first digit
};

// Only digits are collected, so whatever decimal point the locale printed drops out. The last
// remaining digit is kept even if it is 0, so zero gives "0". "5.000e+03" gives digits 5 and
// exponent 3.
Decimal SplitExponentText(const char* text) {
    Decimal d;
    const char* p = text;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    if (*p) d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Positional notation for exponents -6..20, as JavaScript prints numbers, so
// money such as 5000 reads "5000" rather than "5e+03".
std::string ComposeDecimal(const Decimal& d) {
    std::string out;
    out.reserve(d.digits.size() + 24);
    if (d.negative) out += '-';
    const int n = static_cast<int>(d.digits.size());
    const int x = d.exponent;
    // With digits 12345, exponent 21 gives 1.2345e+21, 7 gives 12345000, 2 gives 123.45 and -3
    // gives 0.0012345.
    if (x >= 21 || x < -6) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits, 1, std::string::npos);
        }
        out += x < 0 ? "e-" : "e+";
        out += std::to_string(x < 0 ? -x : x);
    } else if (x >= n - 1) {
        out += d.digits;
        out.append(static_cast<size_t>(x - (n - 1)), '0');
    } else if (x >= 0) {
        out.append(d.digits, 0, static_cast<size_t>(x + 1));
        out += '.';
        out.append(d.digits, static_cast<size_t>(x + 1), std::string::npos);
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-x - 1), '0');
        out += d.digits;
    }
    return out;
}

template <class T, class ReadBack>
std::string FormatShortest(T value, int maxDigits, ReadBack readBack) {
    // JSON has no spelling for infinity or NaN, so 0 is written instead.
    if (!std::isfinite(value)) return "0";
    // More digits never stop a text from reading back, so the shortest count is found by a
    // binary search over 1..maxDigits (the full count always reads back).
    char buffer[64];
    auto roundTrips = [&](int digits) {
        // One digit stands before the point, hence digits - 1. The text is read back under the
        // same locale, so the decimal point matches.
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(value));
        T back = readBack(buffer);
        // Compares bytes rather than values so that -0 is not taken for 0.
        return std::memcmp(&back, &value, sizeof value) == 0;
    };
    int low = 1, high = maxDigits;
    while (low < high) {
        int mid = (low + high) / 2;
        if (roundTrips(mid))
            high = mid;
        else
            low = mid + 1;
    }
    // The last probe may have been of another count, so the buffer is written again for the one
    // found.
    roundTrips(low);
    return ComposeDecimal(SplitExponentText(buffer));
}

// The shortest float text by double arithmetic alone. printf and strtof are exact but, in the
// browser build, run on 128-bit software floats and cost microseconds per call, and the record
// (with its fractional floor prices) is written ten times a second. Every digit count from 1 up
// is tried with the nearest decimal of that many digits; a candidate is taken when it reads back
// to `value`. Reading back is exact here: the digits (< 10^10) and the power of ten (<= 10^22)
// are exact doubles, so one IEEE multiply or divide rounds the decimal correctly to double, and
// rounding that double to float gives the same float as rounding the decimal directly unless
// the double lands exactly on the midpoint of two floats. Then, and outside the exact powers of
// ten, nothing is returned and the printf path decides.
std::optional<std::string> FormatFloatByDoubles(float value) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kMaxPow = 22;
    const double v = std::fabs(static_cast<double>(value));
    // Zero, infinity and NaN have no usable log10 and are left to FormatShortest.
    if (!(v > 0) || !std::isfinite(v)) return std::nullopt;
    // Exponent of the first digit; log10 may miss by one next to a power of ten.
    int e = static_cast<int>(std::floor(std::log10(v)));
    if (e < -kMaxPow || e > kMaxPow) return std::nullopt;
    // Corrects e so that 10^e <= v < 10^(e+1). Negative powers are tested by multiplying, because
    // the table starts at 10^0.
    if (e >= 0 ? v < kPow10[e] : v * kPow10[-e] < 1) --e;
    else if (e + 1 <= kMaxPow && (e + 1 >= 0 ? v >= kPow10[e + 1] : v * kPow10[-(e + 1)] >= 1)) ++e;
    // Nine digits are enough to tell any two floats apart. For 12.5, e is 1: one digit gives 10,
    // two give 12, and three give shift 1, whole 125 and candidate 12.5, which is taken.
    for (int digits = 1; digits <= 9; ++digits) {
        const int shift = digits - 1 - e;  // v * 10^shift has `digits` digits before the point
        if (shift < -kMaxPow || shift > kMaxPow) return std::nullopt;
        const double scale = kPow10[shift < 0 ? -shift : shift];
        const double whole = std::nearbyint(shift >= 0 ? v * scale : v / scale);
        const double candidate = shift >= 0 ? whole / scale : whole * scale;
        const float rounded = static_cast<float>(candidate);
        if (static_cast<double>(rounded) != candidate) {
            // The neighbour on the candidate's side of rounded; v is positive, so 0 is the
            // downward direction.
            const float other = std::nextafter(rounded, candidate > rounded ? HUGE_VALF : 0.0f);
            if (candidate == (static_cast<double>(rounded) + static_cast<double>(other)) / 2) return std::nullopt;
        }
        if (rounded != static_cast<float>(v)) continue;
        char buffer[24];
        auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<int64_t>(whole)).ptr;
        Decimal d;
        d.negative = std::signbit(value);
        d.digits.assign(buffer, end);
        // Rounding up may carry into one more digit (9.99 -> "10").
        d.exponent = static_cast<int>(d.digits.size()) - 1 - shift;
        while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
        return ComposeDecimal(d);
    }
    return std::nullopt;
}

}  // namespace

std::string FormatFloat(float value) {
    std::string out;
    AppendFloat(out, value);
    return out;
}

// Tries the cheapest way first: integer digits, then double arithmetic, then printf. Negative zero
// skips the first, which would drop its sign, and ends up as "-0"; infinity and NaN end up as "0".
void AppendFloat(std::string& out, float value) {
    // Whole numbers below 2^24 are exact as floats and their digits are the shortest text; the
    // saved record is mostly such prices, written ten times a second.
    if (value == std::trunc(value) && std::fabs(value) < 16777216.0f && !(value == 0 && std::signbit(value))) {
        AppendInt(out, static_cast<int64_t>(value));
        return;
    }
    if (auto text = FormatFloatByDoubles(value)) {
        out += *text;
        return;
    }
    out += FormatShortest(value, 9, [](const char* s) { return std::strtof(s, nullptr); });
}

std::string FormatDouble(double value) {
    return FormatShortest(value, 17, [](const char* s) { return std::strtod(s, nullptr); });
}

std::string FormatInt(int64_t value) {
    std::string out;
    AppendInt(out, value);
    return out;
}

void AppendInt(std::string& out, int64_t value) {
    // The longest int64_t takes 20 characters, sign included. to_chars ignores the locale and adds
    // no terminator, hence the end pointer.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// ---------------------------------------------------------------- Dump

namespace {

void QuoteTo(std::string_view text, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        // UTF-8 bytes are negative where char is signed; as unsigned they stay above 0x20 and are
        // copied unchanged.
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void NumberTo(const Value& v, std::string& out) {
    // The exact integer goes first, as its double may be rounded. An integer literal beyond
    // int64_t ends up in FormatDouble.
    if (auto exact = v.AsExactInteger())
        out += FormatInt(*exact);
    else
        out += v.IsFloat() ? FormatFloat(v.AsFloat()) : FormatDouble(v.AsNumber());
}

}  // namespace

std::string Quote(std::string_view text) {
    std::string out;
    QuoteTo(text, out);
    return out;
}

std::string Dump(const Value& value) {
    std::string out;
    DumpTo(value, out);
    return out;
}

// ---------------------------------------------------------------- Parse

class Parser {
public:
    Parser(std::string_view text, std::string* error) : text_(text), error_(error) {}

    // Parses one value and requires that nothing but white space follows, so "1 2" fails at byte
    // 2. On failure the partly filled value is dropped.
    std::optional<Value> Run() {
        Value v;
        SkipSpace();
        if (!ParseValue(v, 0)) return std::nullopt;
        SkipSpace();
        if (pos_ != text_.size()) {
            Fail("unexpected text after the value");
            return std::nullopt;
        }
        return v;
    }

private:
    // Deep enough for any record, shallow enough for a small wasm stack.
    static constexpr int MaxDepth = 256;

    std::string_view text_;
    std::string* error_;
    size_t pos_ = 0;

    bool Fail(const char* message) { return FailAt(pos_, message); }

    // Returns false so that callers can report and leave in one statement. They pass the failure
    // straight up, so the message of the first one stays.
    bool FailAt(size_t offset, const char* message) {
        if (error_) *error_ = "JSON error at byte " + std::to_string(offset) + ": " + message;
        return false;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The 0 at the end of the text lets callers compare characters without a bounds check of their
    // own.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++pos_;
    }

    // Near the end substr yields a shorter piece, which cannot match. What follows the word is
    // left to the caller, so "nullx" fails in Run.
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return Fail("invalid literal");
        pos_ += word.size();
        return true;
    }

    bool ParseValue(Value& out, int depth) {
        // The outermost value has depth 0, so 257 nested levels pass and the next one fails. This
        // bounds the recursion through ParseObject and ParseArray.
        if (depth > MaxDepth) return Fail("nesting too deep");
        switch (Peek()) {
            case '{':
                return ParseObject(out, depth);
            case '[':
                return ParseArray(out, depth);
            case '"':
                out = Value::String({});
                // Parses straight into the value's own string, which was just made empty because
                // ParseString appends.
                return ParseString(out.string_);
            case 't':
                out = Value::Bool(true);
                return Literal("true");
            case 'f':
                out = Value::Bool(false);
                return Literal("false");
            case 'n':
                out = Value();
                return Literal("null");
            default:
                if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) return ParseNumber(out);
                return Fail(AtEnd() ? "unexpected end of text" : "expected a value");
        }
    }

    bool ParseObject(Value& out, int depth) {
        out = Value::MakeObject();
        ++pos_;  // '{'
        SkipSpace();
        if (Peek() == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            if (Peek() != '"') return Fail("expected a member name");
            std::string key;
            if (!ParseString(key)) return false;
            SkipSpace();
            if (Peek() != ':') return Fail("expected ':'");
            ++pos_;
            SkipSpace();
            Value member;
            if (!ParseValue(member, depth + 1)) return false;
            out.members_.emplace_back(std::move(key), std::move(member));
            SkipSpace();
            if (Peek() == ',') {
                // The loop now demands another name, so a comma before the closing brace is an
                // error.
                ++pos_;
                SkipSpace();
            } else if (Peek() == '}') {
                ++pos_;
                return true;
            } else {
                return Fail("expected ',' or '}'");
            }
        }
    }

    bool ParseArray(Value& out, int depth) {
        out = Value::MakeArray();
        ++pos_;  // '['
        SkipSpace();
        if (Peek() == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            Value item;
            // After a comma this meets the ']' of "[1,]" and fails, so a trailing comma is
            // refused.
            if (!ParseValue(item, depth + 1)) return false;
            out.array_.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++pos_;
                SkipSpace();
            } else if (Peek() == ']') {
                ++pos_;
                return true;
            } else {
                return Fail("expected ',' or ']'");
            }
        }
    }

    // Reads the four hex digits after "\u" at pos_; pos_ moves past them.
    std::optional<uint32_t> Hex4() {
        // Both callers have just consumed the u, so pos_ is not past the end and the unsigned
        // difference cannot wrap.
        if (text_.size() - pos_ < 4) {
            Fail("truncated \\u escape");
            return std::nullopt;
        }
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[pos_ + i];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) {
                FailAt(pos_ + i, "invalid hex digit in \\u escape");
                return std::nullopt;
            }
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        pos_ += 4;
        return code;
    }

    bool UnicodeEscape(std::string& out) {
        auto code = Hex4();
        if (!code) return false;
        uint32_t c = *code;
        // Characters above U+FFFF come as two escapes: d83d and de00 make U+1F600. If the second
        // escape is well formed but no low surrogate, the position goes back and it is read again.
        if (utf8::IsHighSurrogate(c) && text_.substr(pos_, 2) == "\\u") {
            size_t back = pos_;
            pos_ += 2;
            auto low = Hex4();
            if (!low) return false;
            if (utf8::IsLowSurrogate(*low)) {
                utf8::Append(out, utf8::FromSurrogates(c, *low));
                return true;
            }
            pos_ = back;  // not a pair: the next escape stands on its own
        }
        // A surrogate without its partner is no character, so the replacement character takes its
        // place.
        utf8::Append(out, utf8::IsSurrogate(c) ? utf8::kReplacement : c);
        return true;
    }

    // Entered at the opening quote; appends the decoded text to out. Bytes outside escapes are
    // copied as they are.
    bool ParseString(std::string& out) {
        ++pos_;  // opening quote
        for (;;) {
            if (AtEnd()) return Fail("unterminated string");
            char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
            if (c != '\\') {
                out += c;
                ++pos_;
                continue;
            }
            ++pos_;
            // A backslash as the last byte gives 0 here, which falls to the default case as an
            // invalid escape.
            char e = Peek();
            ++pos_;
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (!UnicodeEscape(out)) return false;
                    break;
                default:
                    return FailAt(pos_ - 1, "invalid escape");
            }
        }
    }

    // Requires at least one digit, which is what refuses "1." and "1e".
    bool Digits() {
        if (!(Peek() >= '0' && Peek() <= '9')) return false;
        while (Peek() >= '0' && Peek() <= '9') ++pos_;
        return true;
    }

    // Checks the JSON grammar before converting, as strtod would accept more, such as hexadecimal
    // or a leading plus.
    bool ParseNumber(Value& out) {
        const size_t start = pos_;
        if (Peek() == '-') ++pos_;
        if (Peek() == '0') {
            ++pos_;
            if (Peek() >= '0' && Peek() <= '9') return Fail("leading zero in number");
        } else if (!Digits()) {
            return Fail("expected a digit");
        }
        // A fraction or exponent clears this, so 1.0 and 1e3 are not exact integers although they
        // are whole.
        bool integer = true;
        if (Peek() == '.') {
            ++pos_;
            integer = false;
            if (!Digits()) return Fail("expected a digit after '.'");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            integer = false;
            if (Peek() == '+' || Peek() == '-') ++pos_;
            if (!Digits()) return Fail("expected a digit in the exponent");
        }
        std::string number(text_.substr(start, pos_ - start));
        return ConvertNumber(number, integer, start, out);
    }

    bool ConvertNumber(std::string& number, bool integer, size_t start, Value& out) {
        out = Value::Number(0);
        if (integer) {
            int64_t exact = 0;
            // Beyond int64_t this fails and the flag stays off, leaving the double to carry the
            // value; 9223372036854775808 is one too many.
            auto r = std::from_chars(number.data(), number.data() + number.size(), exact);
            out.integerLiteral_ = true;
            out.exactInteger_ = r.ec == std::errc() && r.ptr == number.data() + number.size();
            out.int_ = exact;
        }
        // strtod expects the locale's decimal point, so the copy in number is changed to suit it;
        // the source text is untouched.
        const char point = LocaleDecimalPoint();
        if (point != '.')
            for (char& c : number)
                if (c == '.') c = point;
        out.number_ = std::strtod(number.c_str(), nullptr);
        // Read from the text again, because rounding to double first and then to float can give a
        // different float.
        out.float_ = std::strtof(number.c_str(), nullptr);
        if (std::isinf(out.number_)) return FailAt(start, "number out of range");
        return true;
    }
};

// Writes without white space and in stored order, recursing into arrays and objects. Appending to
// one string avoids a temporary string per level.
void DumpTo(const Value& value, std::string& out) {
    switch (value.GetKind()) {
        case Value::Kind::Null:
            out += "null";
            break;
        case Value::Kind::Bool:
            out += value.AsBool() ? "true" : "false";
            break;
        case Value::Kind::Number:
            NumberTo(value, out);
            break;
        case Value::Kind::String:
            QuoteTo(value.AsString(), out);
            break;
        case Value::Kind::Array: {
            out += '[';
            bool first = true;
            for (const Value& item : value.AsArray()) {
                if (!first) out += ',';
                first = false;
                DumpTo(item, out);
            }
            out += ']';
            break;
        }
        case Value::Kind::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.AsMembers()) {
                if (!first) out += ',';
                first = false;
                QuoteTo(key, out);
                out += ':';
                DumpTo(member, out);
            }
            out += '}';
            break;
        }
    }
}

std::optional<Value> Parse(std::string_view text, std::string* error) { return Parser(text, error).Run(); }

}  // namespace engine::json
