#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Info, Warning, Error };

/// One platform log line.
struct LogLine {
    LogSeverity severity;
    std::string text;
    int64_t frame;
};

/// The one platform log, with three severities. It keeps the most recent lines for tests and
/// hosts, counts all of them, and hands each line to the sinks the host installed that want it.
class Log {
public:
    void Info(std::string_view text) { Write(LogSeverity::Info, text); }
    void Warning(std::string_view text) { Write(LogSeverity::Warning, text); }
    void Error(std::string_view text) { Write(LogSeverity::Error, text); }
    /// Counts the line; copies and hands it on only when someone wants its severity.
    void Write(LogSeverity severity, std::string_view text);
    /// Whether a line of this severity reaches anyone (a sink, the kept lines, TakeNew). Callers
    /// that build a line from parts ask first, so a line nobody reads costs no formatting.
    bool Wants(LogSeverity severity) const { return severity >= wanted_; }

    /// Recent lines, oldest first; at most `capacity` are kept.
    const std::deque<LogLine>& Lines() const { return lines_; }
    /// True when a kept line contains `fragment` (at the given severity, if any).
    bool Contains(std::string_view fragment) const;
    bool Contains(LogSeverity severity, std::string_view fragment) const;
    /// Number of kept lines that contain `fragment`.
    int Count(std::string_view fragment) const;
    uint64_t TotalCount(LogSeverity severity) const { return totals_[static_cast<int>(severity)]; }
    void Clear() { lines_.clear(); }
    /// At most this many lines are kept; 0 keeps none (a host that reads only its sinks).
    void SetCapacity(size_t capacity);
    /// Lines written since the last call (for hosts that forward the log each frame).
    std::vector<LogLine> TakeNew();
    /// A sink sees the lines from `least` severity up.
    void AddSink(std::function<void(const LogLine&)> sink, LogSeverity least = LogSeverity::Info);
    void SetFrame(int64_t frame) { frame_ = frame; }

private:
    struct Sink {
        std::function<void(const LogLine&)> fn;
        LogSeverity least;
    };
    void UpdateWanted();

    std::deque<LogLine> lines_;
    std::vector<LogLine> fresh_;
    std::vector<Sink> sinks_;
    size_t capacity_ = 20000;
    uint64_t totals_[3] = {0, 0, 0};
    int64_t frame_ = 0;
    bool collectFresh_ = false;
    LogSeverity wanted_ = LogSeverity::Info;  ///< least severity anyone reads
};

}  // namespace engine
