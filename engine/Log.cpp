/*
 * Counts each line written, then offers it to the sinks, the TakeNew() buffer and the bounded
 * history. wanted_ caches the least severity with a reader, so a change to capacity, sinks or
 * collecting must be followed by UpdateWanted(). Searches see only the history, not lines already
 * dropped.
 */
#include "engine/Log.h"

#include <algorithm>

namespace engine {

namespace {
// Above every severity: nobody reads any line.
constexpr LogSeverity kNobody = static_cast<LogSeverity>(static_cast<int>(LogSeverity::Error) + 1);
}  // namespace

void Log::Write(LogSeverity severity, std::string_view text) {
    totals_[static_cast<int>(severity)]++;
    if (!Wants(severity)) return;
    LogLine line{severity, std::string(text), frame_};
    // Sinks run before the line is stored, so a sink searching the log won't find it yet.
    for (auto& sink : sinks_)
        if (severity >= sink.least) sink.fn(line);
    if (collectFresh_) fresh_.push_back(line);
    if (capacity_ == 0) return;
    // The move must stay last, since the steps above still read the line.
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

void Log::SetCapacity(size_t capacity) {
    capacity_ = capacity;
    while (lines_.size() > capacity_) lines_.pop_front();
    UpdateWanted();
}

void Log::AddSink(std::function<void(const LogLine&)> sink, LogSeverity least) {
    sinks_.push_back({std::move(sink), least});
    UpdateWanted();
}

void Log::UpdateWanted() {
    // With capacity 0, no collecting and one Warning sink, this ends at Warning, and Info lines
    // are only counted.
    wanted_ = kNobody;
    if (capacity_ > 0 || collectFresh_) wanted_ = LogSeverity::Info;
    for (const Sink& sink : sinks_) wanted_ = std::min(wanted_, sink.least);
}

std::vector<LogLine> Log::TakeNew() {
    // Collecting starts here, so the first call returns nothing.
    collectFresh_ = true;
    UpdateWanted();
    std::vector<LogLine> out;
    out.swap(fresh_);
    return out;
}

}  // namespace engine
