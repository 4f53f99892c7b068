#include "sdk/Logger.h"

#include "engine/Runtime.h"

namespace Orvel::SDK {

namespace {
void Write(engine::LogSeverity severity, const std::string& line) {
    if (engine::Runtime* rt = engine::Runtime::Current()) rt->log().Write(severity, line);
}
}  // namespace

void Logger::LogInfo(const std::string& message, const std::string& caller, const std::string& filePath) {
    Write(engine::LogSeverity::Info, FormatLine(message, caller, filePath));
}

void Logger::LogWarning(const std::string& message, const std::string& caller, const std::string& filePath) {
    Write(engine::LogSeverity::Warning, FormatLine(message, caller, filePath));
}

void Logger::LogError(const std::string& message, const std::string& caller, const std::string& filePath) {
    Write(engine::LogSeverity::Error, FormatLine(message, caller, filePath));
}

std::string Logger::ExtractClassName(const std::string& filePath) {
    if (filePath.empty()) return "UnknownClass";
    // Paths from a Windows build use backslashes.
    size_t slash = filePath.find_last_of("/\\");
    std::string fileName = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    return fileName.substr(0, fileName.find('.'));
}

std::string Logger::FormatLine(const std::string& message, const std::string& caller,
                               const std::string& filePath) {
    return "[OrvelSDK:" + ExtractClassName(filePath) + "] " + caller + ": " + message;
}

}  // namespace Orvel::SDK
