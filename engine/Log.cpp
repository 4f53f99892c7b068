#include "engine/Log.h"

namespace engine {

void Log::Write(LogSeverity severity, std::string_view text) {
    LogLine line{severity, std::string(text), frame_};
    totals_[static_cast<int>(severity)]++;
    for (auto& sink : sinks_) sink(line);
    if (collectFresh_) fresh_.push_back(line);
    lines_.push_back(std::move(line));
    while (lines_.size() > capacity_) lines_.pop_front();
}

bool Log::Contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool Log::Contains(LogSeverity severity, std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.severity == severity && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

int Log::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) n++;
    return n;
}

std::vector<LogLine> Log::TakeNew() {
    collectFresh_ = true;
    std::vector<LogLine> out;
    out.swap(fresh_);
    return out;
}

}  // namespace engine
