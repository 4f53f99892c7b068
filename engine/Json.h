#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::json {

/// One JSON value: null, bool, number, string, array or object.
/// Object members keep their text order; lookups take the last of duplicate keys.
class Value {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Members = std::vector<std::pair<std::string, Value>>;

    Value() = default;  ///< null
    static Value Bool(bool b);
    /// A number written back with up to 17 significant digits.
    static Value Number(double d);
    /// A number written back as the shortest text that reads to the same 32-bit float.
    static Value Float(float f);
    /// An exact integer, written back digit for digit.
    static Value Integer(int64_t i);
    static Value String(std::string s);
    static Value MakeArray(Array items = {});
    static Value MakeObject(Members members = {});

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsBool() const { return kind_ == Kind::Bool; }
    bool IsNumber() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsObject() const { return kind_ == Kind::Object; }

    // The accessors below are meaningful only for the matching kind; otherwise
    // they return false, 0 or an empty container.
    bool AsBool() const { return bool_; }
    double AsNumber() const { return number_; }
    /// The number converted straight from its text to float, so no double rounding creeps in.
    float AsFloat() const { return float_; }
    /// True when the number's text had no fraction and no exponent ("3", not "3.0").
    bool IsIntegerLiteral() const { return integerLiteral_; }
    /// The exact value of an integer literal that fits in 64 bits.
    std::optional<int64_t> AsExactInteger() const;
    /// True for numbers made by Float(), which Dump writes with FormatFloat.
    bool IsFloat() const { return isFloat_; }
    const std::string& AsString() const { return string_; }
    const Array& AsArray() const { return array_; }
    Array& AsArray() { return array_; }
    const Members& AsMembers() const { return members_; }
    Members& AsMembers() { return members_; }

    /// The member named `key` (the last one if repeated), or nullptr.
    const Value* Find(std::string_view key) const;
    Value* Find(std::string_view key);
    /// Appends to an array.
    void Push(Value item) { array_.push_back(std::move(item)); }
    /// Appends a member to an object (no check for an existing key).
    void Add(std::string key, Value value) { members_.emplace_back(std::move(key), std::move(value)); }

    /// Same kind and contents; numbers compare by their double value.
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

private:
    friend class Parser;

    Kind kind_ = Kind::Null;
    bool bool_ = false;
    bool integerLiteral_ = false;
    bool exactInteger_ = false;  // int_ holds the value exactly
    bool isFloat_ = false;       // made by Float(): written with FormatFloat
    float float_ = 0;
    double number_ = 0;
    int64_t int_ = 0;
    std::string string_;
    Array array_;
    Members members_;
};

/// Reads strict RFC 8259 JSON. On failure returns nullopt and, if asked, an error
/// naming the byte offset. Strings are passed through as bytes (UTF-8 is not
/// validated); \u escapes become UTF-8 and a lone surrogate escape becomes U+FFFD.
/// A number too large for a double is an error.
std::optional<Value> Parse(std::string_view text, std::string* error = nullptr);

/// Compact JSON text, no white space.
std::string Dump(const Value& value);
void DumpTo(const Value& value, std::string& out);

/// `text` as a JSON string literal: quotes, backslashes and control characters escaped.
std::string Quote(std::string_view text);

/// The shortest decimal text that reads back (strtof) to the same 32-bit float:
/// 3 -> "3", 5000 -> "5000", 0.1f -> "0.1", 1e-45f -> "1e-45", -0.f -> "-0".
/// NaN and infinities have no JSON form and are written as "0".
std::string FormatFloat(float value);
/// As FormatFloat for doubles (at most 17 significant digits, read back with strtod).
std::string FormatDouble(double value);
std::string FormatInt(int64_t value);
/// out += FormatFloat(value) and out += FormatInt(value), without a string between: the saved
/// record writes a few hundred numbers ten times a second.
void AppendFloat(std::string& out, float value);
void AppendInt(std::string& out, int64_t value);

}  // namespace engine::json
