#pragma once

#include <cstdio>
#include <string>

#include "platform/EventLog.h"

namespace platform {

/// The event log as a JSON-lines file (`events.jsonl` in the data folder): one compact JSON
/// object per line, appended across runs. Each line is flushed as it is written, so the events
/// before a crash are all on disk.
class JsonLinesEventLog final : public EventLog {
public:
    /// The file name inside the data folder.
    static constexpr const char* FILE_NAME = "events.jsonl";
    /// `dataFolder`/events.jsonl.
    static std::string PathIn(const std::string& dataFolder);

    /// Opens the file for appending, creating it; throws std::runtime_error naming the path on failure.
    explicit JsonLinesEventLog(const std::string& path);
    ~JsonLinesEventLog() override;
    JsonLinesEventLog(const JsonLinesEventLog&) = delete;
    JsonLinesEventLog& operator=(const JsonLinesEventLog&) = delete;

    void Write(const engine::json::Value& event) override;

    /// False once a write has failed (for example a full disk); later writes are still tried.
    bool Healthy() const { return healthy_; }

private:
    std::FILE* file_ = nullptr;
    bool healthy_ = true;
};

}  // namespace platform
