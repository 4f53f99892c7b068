#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "engine/Json.h"

namespace platform {

/// Where the stand-in services record every event they are handed: one JSON object per event,
/// in the order handed over.
class EventLog {
public:
    virtual ~EventLog() = default;
    /// Appends one event, a JSON object.
    virtual void Write(const engine::json::Value& event) = 0;
};

/// Events kept in memory as compact JSON lines: tests read them back, the browser forwards the
/// new ones to its developer console each frame.
class MemoryEventLog final : public EventLog {
public:
    void Write(const engine::json::Value& event) override;

    /// Recent lines, oldest first; at most `capacity` are kept.
    const std::deque<std::string>& Lines() const { return lines_; }
    /// Lines written since the last call.
    std::vector<std::string> TakeNew();
    void SetCapacity(size_t capacity) { capacity_ = capacity; }

private:
    std::deque<std::string> lines_;
    std::vector<std::string> fresh_;
    size_t capacity_ = 20000;
};

}  // namespace platform
