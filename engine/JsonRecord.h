#pragma once

// Records as JSON. A record names its fields once, in declaration order:
//
//     struct Floors {
//         std::vector<int32_t> JuggleTypeCounts;
//         std::vector<float> CostAddJuggle;
//         int32_t AddJuggleIndex = 0;
//         ENGINE_JSON_FIELDS(Floors, JuggleTypeCounts, CostAddJuggle, AddJuggleIndex)
//     };
//
// or, when a key must differ from the member's name, spelled out:
//
//     static constexpr auto JsonFields() {
//         return std::make_tuple(engine::json::Field("AddJuggleIndex", &Floors::AddJuggleIndex), ...);
//     }
//
// Field types: bool, the integers up to 64 bits (uint64_t excepted), float, double,
// std::string, enums (as their integer value), std::vector of any of these, and
// nested records.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/SelfCheck.h"

namespace engine::json {

/// One named field of a record: its JSON key and the member it maps to.
template <class Record, class Member>
struct FieldRef {
    std::string_view name;
    Member Record::*member;
};

/// Declares a field for a record's JsonFields().
template <class Record, class Member>
constexpr FieldRef<Record, Member> Field(std::string_view name, Member Record::*member) {
    return {name, member};
}

/// A type that lists its fields with a static JsonFields().
template <class T>
concept JsonRecord = requires {
    T::JsonFields();
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class>
inline constexpr bool Unsupported = false;

// Integers that a double or an int64_t can carry without loss of range.
template <class T>
inline constexpr bool IsPlainInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
    (std::is_signed_v<T> || sizeof(T) < sizeof(int64_t));

// Failures build their path from the leaf up: ": expected ..." at the leaf,
// then "[3]" and ".AddJuggleIndex" in front as the error travels out.
inline bool Fail(std::string* error, const char* message) {
    if (error) *error = std::string(": ") + message;
    return false;
}

inline void Prefix(std::string* error, std::string_view step) {
    if (error) error->insert(0, step);
}

template <class T>
Value ToValue(const T& value);

template <class T>
bool Read(const Value& value, T& out, std::string* error);

template <class T>
Value ToValue(const T& value) {
    if constexpr (JsonRecord<T>) {
        Value object = Value::MakeObject();
        std::apply(
            [&](const auto&... field) {
                (object.Add(std::string(field.name), ToValue(value.*field.member)), ...);
            },
            T::JsonFields());
        return object;
    } else if constexpr (IsVector<T>::value) {
        Value array = Value::MakeArray();
        array.AsArray().reserve(value.size());
        // Read elements by value: std::vector<bool> hands out proxies.
        for (typename T::value_type item : value)
            array.Push(ToValue(item));  // NOLINT(performance-for-range-copy)
        return array;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Value::Bool(value);
    } else if constexpr (std::is_enum_v<T>) {
        return Value::Integer(static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(value)));
    } else if constexpr (IsPlainInteger<T>) {
        return Value::Integer(static_cast<int64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        return Value::Float(value);
    } else if constexpr (std::is_same_v<T, double>) {
        return Value::Number(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Value::String(value);
    } else {
        static_assert(Unsupported<T>, "this type has no JSON mapping");
    }
}

// Writes straight into text, without building a Value tree: the game record is written ten
// times a second, so this is the hot path of every autosave. Same text as Dump(ToValue(value)).
template <class T>
void WriteTo(const T& value, std::string& out) {
    if constexpr (JsonRecord<T>) {
        out += '{';
        bool first = true;
        std::apply(
            [&](const auto&... field) {
                ((out += first ? "\"" : ",\"", first = false, out += field.name, out += "\":",
                  WriteTo(value.*field.member, out)),
                 ...);
            },
            T::JsonFields());
        out += '}';
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (typename T::value_type item : value) {  // NOLINT(performance-for-range-copy): vector<bool>
            if (!first) out += ',';
            first = false;
            WriteTo(item, out);
        }
        out += ']';
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_enum_v<T>) {
        AppendInt(out, static_cast<int64_t>(static_cast<std::underlying_type_t<T>>(value)));
    } else if constexpr (IsPlainInteger<T>) {
        AppendInt(out, static_cast<int64_t>(value));
    } else if constexpr (std::is_same_v<T, float>) {
        AppendFloat(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        out += FormatDouble(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out += Quote(value);
    } else {
        static_assert(Unsupported<T>, "this type has no JSON mapping");
    }
}

// Bit for bit: floats that compare equal but are written otherwise (0 and -0) differ, and a
// NaN equals itself.
template <class T>
bool SameBits(const T& a, const T& b) {
    if constexpr (JsonRecord<T>) {
        return std::apply(
            [&](const auto&... field) { return (SameBits(a.*field.member, b.*field.member) && ...); },
            T::JsonFields());
    } else if constexpr (IsVector<T>::value) {
        using Item = typename T::value_type;
        if constexpr (std::is_same_v<Item, bool>) {
            return a == b;
        } else if constexpr (std::is_arithmetic_v<Item> || std::is_enum_v<Item>) {
            return a.size() == b.size() &&
                   (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Item)) == 0);
        } else {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); i++)
                if (!SameBits(a[i], b[i])) return false;
            return true;
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    } else {
        return a == b;
    }
}

template <class T>
bool ReadInteger(const Value& value, T& out, std::string* error) {
    if (!value.IsNumber()) return Fail(error, "expected an integer");
    using Limits = std::numeric_limits<T>;
    if (auto exact = value.AsExactInteger()) {
        bool fits = std::is_signed_v<T> ? *exact >= static_cast<int64_t>(Limits::min()) &&
                                              *exact <= static_cast<int64_t>(Limits::max())
                                        : *exact >= 0 && *exact <= static_cast<int64_t>(Limits::max());
        if (!fits) return Fail(error, "integer out of range");
        out = static_cast<T>(*exact);
        return true;
    }
    // "3.0" or "1e3": accepted when the value is whole. The bounds are powers of
    // two, exact in a double, so the check is exact too.
    double d = value.AsNumber();
    if (d != std::trunc(d)) return Fail(error, "expected an integer, got a fraction");
    const double limit = std::ldexp(1.0, Limits::digits);
    if (d >= limit || d < (std::is_signed_v<T> ? -limit : 0.0)) return Fail(error, "integer out of range");
    out = static_cast<T>(d);
    return true;
}

template <class T>
bool ReadRecord(const Value& value, T& out, std::string* error) {
    if (!value.IsObject()) return Fail(error, "expected an object");
    return std::apply(
        [&](const auto&... field) {
            auto readField = [&](const auto& f) {
                const Value* member = value.Find(f.name);
                if (!member || Read(*member, out.*f.member, error)) return true;
                Prefix(error, "." + std::string(f.name));
                return false;
            };
            return (readField(field) && ...);
        },
        T::JsonFields());
}

template <class T>
bool ReadVector(const Value& value, T& out, std::string* error) {
    if (!value.IsArray()) return Fail(error, "expected an array");
    using Item = typename T::value_type;
    T items;
    items.reserve(value.AsArray().size());
    for (const Value& element : value.AsArray()) {
        Item item{};
        if (!Read(element, item, error)) {
            Prefix(error, "[" + std::to_string(items.size()) + "]");
            return false;
        }
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

// Writes `value` into `out`; a record is overwritten field by field. May leave
// `out` partly written on failure: the public calls work on a copy.
template <class T>
bool Read(const Value& value, T& out, std::string* error) {
    if constexpr (JsonRecord<T>) {
        return ReadRecord(value, out, error);
    } else if constexpr (IsVector<T>::value) {
        return ReadVector(value, out, error);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.IsBool()) return Fail(error, "expected true or false");
        out = value.AsBool();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!ReadInteger(value, raw, error)) return false;
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (IsPlainInteger<T>) {
        return ReadInteger(value, out, error);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (!value.IsNumber()) return Fail(error, "expected a number");
        T number;
        if constexpr (std::is_same_v<T, float>)
            number = value.AsFloat();
        else
            number = value.AsNumber();
        if (!std::isfinite(number)) return Fail(error, "number out of range");
        out = number;
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.IsString()) return Fail(error, "expected a string");
        out = value.AsString();
        return true;
    } else {
        static_assert(Unsupported<T>, "this type has no JSON mapping");
    }
}

}  // namespace detail

/// The JSON value of any mapped type; a record becomes an object with its keys in declaration order.
template <class T>
Value ToValue(const T& value) {
    return detail::ToValue(value);
}

/// Overwrites `out` from `value` by the record rules (named fields replaced, lists
/// whole, unknown keys ignored). On a wrong type `out` is left untouched and
/// `error` names the field path, e.g. "floors[3].AddJuggleIndex: expected an integer".
template <class T>
bool FromValue(const Value& value, T& out, std::string* error = nullptr) {
    T copy = out;
    if (!detail::Read(value, copy, error)) {
        if (error && !error->empty() && (*error)[0] == '.') error->erase(0, 1);
        if (error && !error->empty() && (*error)[0] == ':') error->erase(0, 2);
        return false;
    }
    out = std::move(copy);
    return true;
}

/// The record as compact JSON, keys in declaration order, floats in their shortest form.
template <JsonRecord T>
std::string ToJson(const T& record) {
    std::string out;
    out.reserve(4096);
    detail::WriteTo(record, out);
    return out;
}

/// A record's compact JSON kept field by field, for a record written again and again with few
/// of its fields changed (the game record, ten times a second): Update formats only the fields
/// whose value differs, bit for bit, from the one it formatted last.
template <JsonRecord T>
class FieldTexts {
public:
    static constexpr auto kFieldList = T::JsonFields();
    static constexpr size_t kFields = std::tuple_size_v<decltype(kFieldList)>;
    static_assert(kFields > 0);
    using Parts = std::array<std::string_view, kFields>;

    /// The JSON of `value` in one part per field, which joined are ToJson(value); valid until
    /// the next Update.
    const Parts& Update(const T& value) {
        [&]<size_t... I>(std::index_sequence<I...>) { (Refresh<I>(value), ...); }
        (std::make_index_sequence<kFields>{});
        filled_ = true;
        return parts_;
    }

private:
    template <size_t I>
    static void Format(const T& value, std::string& text) {
        const auto& field = std::get<I>(kFieldList);
        text.clear();
        text += I == 0 ? "{\"" : ",\"";
        text += field.name;
        text += "\":";
        detail::WriteTo(value.*field.member, text);
        if (I + 1 == kFields) text += '}';
    }
    template <size_t I>
    void Refresh(const T& value) {
        constexpr auto member = std::get<I>(kFieldList).member;
        std::string& text = texts_[I];
        if (!filled_ || !detail::SameBits(value.*member, last_.*member)) {
            Format<I>(value, text);
            last_.*member = value.*member;
        } else if (kCheckRemembered) {
            std::string fresh;
            Format<I>(value, fresh);
            if (fresh != text) {
                std::fprintf(stderr, "FieldTexts: the kept text of %s differs from the one written anew\n",
                             std::string(std::get<I>(kFieldList).name).c_str());
                std::abort();
            }
        }
        parts_[I] = text;
    }

    // Invariant, once filled_: texts_[I] is what Format<I> writes of last_, and last_'s field I
    // is, bit for bit, the value Update was last given; parts_ views texts_. The sanitizer
    // build formats every kept text anew at each Update and stops on a difference.
    T last_{};
    std::array<std::string, kFields> texts_;
    Parts parts_;
    bool filled_ = false;
};

/// Overwrites the fields of `record` that `text` names. Unreadable text or a value
/// of the wrong type leaves `record` completely unchanged and returns false.
template <JsonRecord T>
bool Overwrite(std::string_view text, T& record, std::string* error = nullptr) {
    std::optional<Value> value = Parse(text, error);
    return value && FromValue(*value, record, error);
}

}  // namespace engine::json

// Field list from member names, each key spelled as its member:
// ENGINE_JSON_FIELDS(Floors, JuggleTypeCounts, CostAddJuggle, AddJuggleIndex)
// The repeated expansion below is the usual C++20 way to apply a macro to each
// argument (up to 256 of them).
#define ENGINE_JSON_FIELDS(Type, ...)                                                    \
    static constexpr auto JsonFields() {                                                 \
        return std::make_tuple(ENGINE_JSON_EXPAND(ENGINE_JSON_EACH(Type, __VA_ARGS__))); \
    }

#define ENGINE_JSON_FIELD(Type, name) ::engine::json::Field(#name, &Type::name)
#define ENGINE_JSON_PARENS ()
#define ENGINE_JSON_EXPAND(...) \
    ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND4(...) \
    ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND3(...) \
    ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND2(...) \
    ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_EACH(Type, name, ...) \
    ENGINE_JSON_FIELD(Type, name) __VA_OPT__(, ENGINE_JSON_EACH_AGAIN ENGINE_JSON_PARENS(Type, __VA_ARGS__))
#define ENGINE_JSON_EACH_AGAIN() ENGINE_JSON_EACH
