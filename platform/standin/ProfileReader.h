#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/Json.h"

namespace platform {

/// Reads a stand-in's profile: a JSON object whose members `readMember(key, value, profile)`
/// applies one by one, returning why a member is refused (empty when accepted). On failure
/// returns nothing and, if asked, says why, prefixed with `what` ("consent profile: ...").
template <class Profile, class ReadMember>
std::optional<Profile> ReadProfileObject(std::string_view text, std::string* error, const char* what,
                                         ReadMember readMember) {
    std::string why;
    std::optional<engine::json::Value> root = engine::json::Parse(text, &why);
    if (root && !root->IsObject()) why = "the profile must be an object";
    Profile profile;
    if (root && root->IsObject())
        for (const auto& [key, value] : root->AsMembers())
            if (why = readMember(key, value, profile); !why.empty()) break;
    if (!why.empty()) {
        if (error) *error = std::string(what) + ": " + why;
        return std::nullopt;
    }
    return profile;
}

}  // namespace platform
