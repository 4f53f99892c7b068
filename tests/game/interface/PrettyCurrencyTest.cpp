#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/interface/UIManager.h"

namespace Tamber {
namespace {

struct Case {
    int64_t cash;
    const char* text;
};

TEST(PrettyCurrencyTest, ShortensAmountsByThousands) {
    const Case cases[] = {
        {0, "0"},
        {13, "13"},
        {999, "999"},
        {1000, "1.0k"},
        {1500, "1.5k"},
        {1250, "1.3k"},  // a tie rounds away from zero
        {2345678, "2.3M"},
        {1000000000, "1.0B"},
        // The exponent is taken before rounding, so the digits carry into a fourth place.
        {999999, "1000.0k"},
        {999999999, "1000.0M"},
        {999999999999, "1000.0B"},
        // Beyond the billions the table goes on instead of dropping the suffix.
        {1000000000000, "1.0T"},
        {1500000000000000, "1.5Qa"},
        {std::numeric_limits<int64_t>::max(), "9.2Qi"},
        // Every amount of at most 999 is plain digits, however negative.
        {-5, "-5"},
        {-999, "-999"},
        {-1000, "-1000"},
        {-1500, "-1500"},
        {-2000000, "-2000000"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const Case& c : cases) EXPECT_EQ(UIManager::prettyCurrency(c.cash), c.text) << c.cash;
}

}  // namespace
}  // namespace Tamber
