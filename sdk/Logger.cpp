/*
 * Puts the three severities through one path: each Log call hands its text to Write, which finds
 * the current runtime, asks its log whether the severity is wanted, and builds the tagged line
 * only then. FormatLine and ExtractClassName depend on nothing but their arguments.
 */
#include "sdk/Logger.h"

#include "engine/RuntimeApi.h"

namespace Orvel::SDK {

namespace {
void Write(engine::LogSeverity severity, std::string_view message, std::string_view caller,
           std::string_view filePath) {
    engine::Runtime* rt = engine::Runtime::Current();
    // With no current runtime there is no log to write to, so the message is dropped and not
    // counted.
    if (!rt) return;
    // Counted either way; formatted only for a reader.
    if (!rt->log().Wants(severity)) {
        rt->log().Write(severity, {});
        return;
    }
    rt->log().Write(severity, Logger::FormatLine(message, caller, filePath));
}
}  // namespace

void Logger::LogInfo(std::string_view message, std::string_view caller, std::string_view filePath) {
    Write(engine::LogSeverity::Info, message, caller, filePath);
}

void Logger::LogWarning(std::string_view message, std::string_view caller, std::string_view filePath) {
    Write(engine::LogSeverity::Warning, message, caller, filePath);
}

void Logger::LogError(std::string_view message, std::string_view caller, std::string_view filePath) {
    Write(engine::LogSeverity::Error, message, caller, filePath);
}

bool Logger::InfoWanted() {
    engine::Runtime* rt = engine::Runtime::Current();
    return rt && rt->log().Wants(engine::LogSeverity::Info);
}

std::string Logger::ExtractClassName(std::string_view filePath) {
    if (filePath.empty()) return "UnknownClass";
    // Paths from a Windows build use backslashes.
    size_t slash = filePath.find_last_of("/\\");
    std::string_view fileName = slash == std::string_view::npos ? filePath : filePath.substr(slash + 1);
    // Cuts at the first dot, so "sdk/Panel.test.cpp" gives "Panel". A name without a dot is kept
    // whole, because find then returns npos and substr takes everything.
    return std::string(fileName.substr(0, fileName.find('.')));
}

std::string Logger::FormatLine(std::string_view message, std::string_view caller, std::string_view filePath) {
    std::string line = "[OrvelSDK:";
    line += ExtractClassName(filePath);
    line += "] ";
    line += caller;
    line += ": ";
    line += message;
    return line;
}

}  // namespace Orvel::SDK
