/*
 * Appends each event as one JSON line to a file held open for the object's lifetime, pushing it
 * out of the stdio buffer at once.
 */
#include "platform/native/JsonLinesEventLog.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace platform {

std::string JsonLinesEventLog::PathIn(const std::string& dataFolder) {
    if (dataFolder.empty()) return FILE_NAME;
    return dataFolder.back() == '/' ? dataFolder + FILE_NAME : dataFolder + "/" + FILE_NAME;
}

JsonLinesEventLog::JsonLinesEventLog(const std::string& path) : file_(std::fopen(path.c_str(), "ab")) {
    if (!file_) throw std::runtime_error("cannot open event log " + path + ": " + std::strerror(errno));
}

JsonLinesEventLog::~JsonLinesEventLog() { std::fclose(file_); }

void JsonLinesEventLog::Write(const engine::json::Value& event) {
    std::string line = engine::json::Dump(event);
    line += '\n';
    // A short write skips the flush; either failure clears the flag, and no later success sets it
    // again.
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) healthy_ = false;
}

}  // namespace platform
