#include "platform/EventLog.h"

#include <utility>

namespace platform {

void MemoryEventLog::Write(const engine::json::Value& event) {
    std::string line = engine::json::Dump(event);
    fresh_.push_back(line);
    lines_.push_back(std::move(line));
    while (lines_.size() > capacity_) lines_.pop_front();
    // A host that never drains must not grow without bound either.
    if (fresh_.size() > capacity_) fresh_.erase(fresh_.begin(), fresh_.end() - static_cast<std::ptrdiff_t>(capacity_));
}

std::vector<std::string> MemoryEventLog::TakeNew() {
    std::vector<std::string> taken;
    taken.swap(fresh_);
    return taken;
}

}  // namespace platform
