/*
 * Checks how the SDK logger builds a line: a class name is cut out of a source path, joined with
 * the operation and the message, and written to the runtime's log with the matching severity.
 * Explicit arguments are tested first, then the values a plain call picks up from its call site.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/RuntimeApi.h"
#include "sdk/Logger.h"

namespace Orvel::SDK {
namespace {

TEST(LoggerTest, ClassNameIsTheSourceFileNameBeforeItsFirstDot) {
    struct Case {
        const char* path;
        const char* className;
    };
    const Case cases[] = {
        {"", "UnknownClass"},
        {"Scripts/Adjust/AdjustLtvCollector.cs", "AdjustLtvCollector"},
        {"/work/sdk/Scripts/Adjust/AdjustLtvCollector.cpp", "AdjustLtvCollector"},
        {"C:\\Game\\Assets\\Scripts\\Foo.Bar.cs", "Foo"},
        {"Assets\\Scripts/Mixed\\Timer.cs", "Timer"},
        {"Logger", "Logger"},
        {"Scripts/Adjust/", ""},
        {"C:\\Scripts\\", ""},
    };
    // Both slash kinds separate folders, even mixed in one path, and the name ends at the first
    // dot, so Foo.Bar.cs gives Foo. An empty path gives UnknownClass, but a path that ends in a
    // separator gives an empty name.
    for (const Case& c : cases) EXPECT_EQ(Logger::ExtractClassName(c.path), c.className) << c.path;
}

TEST(LoggerTest, EachSeverityWritesTheTaggedLineToItsChannel) {
    // The static logger calls below take no runtime, yet their lines land in this one's log, so it
    // has to exist first.
    engine::Runtime rt;
    Logger::LogInfo("x", "F", "");
    Logger::LogError("boom", "Start", "C:\\Game\\Foo.Bar.cs");
    Logger::LogWarning("m", "", "Scripts/");

    const auto& lines = rt.log().Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].severity, engine::LogSeverity::Info);
    EXPECT_EQ(lines[0].text, "[OrvelSDK:UnknownClass] F: x");
    EXPECT_EQ(lines[1].severity, engine::LogSeverity::Error);
    EXPECT_EQ(lines[1].text, "[OrvelSDK:Foo] Start: boom");
    // An empty caller and an empty class still keep the separators.
    EXPECT_EQ(lines[2].severity, engine::LogSeverity::Warning);
    EXPECT_EQ(lines[2].text, "[OrvelSDK:] : m");
}

struct Collector {
    // The tag expected for this call is LoggerTest, the name of this file and not of the struct,
    // and the operation is the method's name; renaming either one changes the expected text.
    void Start() { Logger::LogInfo("Loaded totalViewedRewardedAds: 3 from PlayerPrefsPro"); }
};

TEST(LoggerTest, CallSiteFillsInTheOperationAndTheFile) {
    engine::Runtime rt;
    Collector().Start();
    ASSERT_EQ(rt.log().Lines().size(), 1u);
    EXPECT_EQ(rt.log().Lines()[0].text,
              "[OrvelSDK:LoggerTest] Start: Loaded totalViewedRewardedAds: 3 from PlayerPrefsPro");
}

}  // namespace
}  // namespace Orvel::SDK
