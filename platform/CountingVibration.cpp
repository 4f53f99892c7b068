#include "platform/CountingVibration.h"

#include "engine/Log.h"

namespace platform {

void CountingVibration::Count(const std::string& kind) {
    counts_[kind]++;
    if (log_) log_->Info("vibration: " + kind);
}

}  // namespace platform
