#pragma once

#include <string>

namespace Orvel::SDK {

/// The SDK's one log: every line reads "[OrvelSDK:<class>] <operation>: <message>", so a single
/// stream shows which SDK component did what. The class is the calling source file's name;
/// the operation and the file are filled in at the call site, so callers pass only the message.
class Logger {
public:
    static void LogInfo(const std::string& message, const std::string& caller = __builtin_FUNCTION(),
                        const std::string& filePath = __builtin_FILE());
    static void LogWarning(const std::string& message, const std::string& caller = __builtin_FUNCTION(),
                           const std::string& filePath = __builtin_FILE());
    static void LogError(const std::string& message, const std::string& caller = __builtin_FUNCTION(),
                         const std::string& filePath = __builtin_FILE());

    /// The source file's name without folders or extensions ("UnknownClass" for an empty path).
    static std::string ExtractClassName(const std::string& filePath);
    /// The text of one line, identical for all severities.
    static std::string FormatLine(const std::string& message, const std::string& caller,
                                  const std::string& filePath);
};

}  // namespace Orvel::SDK
