#pragma once

#include <string>
#include <string_view>

namespace Orvel::SDK {

/// The SDK's one log: every line reads "[OrvelSDK:<class>] <operation>: <message>", so a single
/// stream shows which SDK component did what. The class is the calling source file's name;
/// the operation and the file are filled in at the call site, so callers pass only the message.
class Logger {
public:
    static void LogInfo(std::string_view message, std::string_view caller = __builtin_FUNCTION(),
                        std::string_view filePath = __builtin_FILE());
    static void LogWarning(std::string_view message, std::string_view caller = __builtin_FUNCTION(),
                           std::string_view filePath = __builtin_FILE());
    static void LogError(std::string_view message, std::string_view caller = __builtin_FUNCTION(),
                         std::string_view filePath = __builtin_FILE());
    /// Whether information lines reach anyone; a caller that builds its message from parts
    /// every frame asks first.
    static bool InfoWanted();

    /// The source file's name without folders or extensions ("UnknownClass" for an empty path).
    static std::string ExtractClassName(std::string_view filePath);
    /// The text of one line, identical for all severities.
    static std::string FormatLine(std::string_view message, std::string_view caller, std::string_view filePath);
};

}  // namespace Orvel::SDK
