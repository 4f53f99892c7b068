#include "platform/CountingVibration.h"

#include "engine/Log.h"

namespace platform {

void CountingVibration::Count(const std::string& kind) {
    counts_[kind]++;
    if (!log_) return;
    // The log counts the line either way; its text is made only for a reader.
    log_->Info(log_->Wants(engine::LogSeverity::Info) ? "vibration: " + kind : std::string());
}

}  // namespace platform
