// The headless vibrator: requests counted by kind, each one a log line whether or not it is read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/Log.h"
#include "platform/CountingVibration.h"

namespace {

using engine::LogSeverity;

TEST(CountingVibrationTest, RequestsAreCountedByKindAndLoggedOnlyAsTextSomeoneReads) {
    for (bool read : {true, false}) {
        SCOPED_TRACE(read ? "log read" : "log unread");
        engine::Log log;
        if (!read) log.SetCapacity(0);
        platform::CountingVibration vibration(&log);
        vibration.Vibrate(15);
        vibration.VibratePop();
        vibration.Vibrate(15);
        EXPECT_EQ(vibration.Counts(), (std::map<std::string, int>{{"pop", 1}, {"vibrate15", 2}}));
        EXPECT_EQ(log.TotalCount(LogSeverity::Info), 3u);  // counted either way
        EXPECT_EQ(log.Count("vibration: vibrate15"), read ? 2 : 0);
        EXPECT_EQ(log.Count("vibration: pop"), read ? 1 : 0);
    }
}

}  // namespace
