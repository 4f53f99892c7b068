/*
 * Exercises typed lookups of remote config values and the manager component that announces their
 * arrival. The fixture registers a scripted analytics service with the runtime, Deliver hands it a
 * few values as text, and the static lookups convert them to the type asked for. Lookups work with
 * no manager in the scene; the tests about readiness and updates add one and count its two events.
 * Whether the values come before or after the manager's first frame decides if readiness is
 * raised.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/Json.h"
#include "engine/RuntimeApi.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "sdk/OrvelRemoteConfigsManager.h"
#include "sdk/OrvelSDKRemoteConfigs.h"

namespace {

using engine::LogSeverity;
using Orvel::SDK::OrvelRemoteConfigsManager;
using Orvel::SDK::OrvelSDKRemoteConfigs;

// These overloads bring the four result types to text, so that one table can hold the expected
// values of them all.
std::string Text(int value) { return std::to_string(value); }
std::string Text(float value) { return engine::json::FormatFloat(value); }
std::string Text(bool value) { return value ? "true" : "false"; }
std::string Text(const std::string& value) { return value; }

/// Whether the value was found, and the result as text (a found value or the zero value).
template <class T>
std::pair<bool, std::string> Ask(const char* key) {
    T result{};
    // A cast from 1 works for int, float and bool but would not compile for a string, so if
    // constexpr leaves that branch out for strings.
    if constexpr (std::is_same_v<T, std::string>)
        result = "unset";
    else
        result = static_cast<T>(1);  // not the zero value, so a reset shows
    bool found = OrvelRemoteConfigsManager::TryGetRemoteConfigValue(key, result);
    return {found, Text(result)};
}

class RemoteConfigTest : public ::testing::Test {
protected:
    // The service is registered under its interface type. Members with initializers are built
    // before this body runs, so analytics is already set here.
    RemoteConfigTest() { rt.SetService<platform::Analytics>(analytics); }

    // Each call delivers the same four values again and then steps one frame, so calling it twice
    // counts as two updates.
    void Deliver() {
        analytics->DeliverRemoteConfigs({{OrvelSDKRemoteConfigs::INT_INTERVAL, "12"},
                                         {OrvelSDKRemoteConfigs::USE_AUTO_INT, "TRUE"},
                                         {"ratio", "0.25"},
                                         {"name", "abc"}});
        rt.Step(0.1f);
    }
    // The handlers are attached straight after the component is added, before another frame is
    // stepped, so events from the manager's first frame on are counted.
    OrvelRemoteConfigsManager& AddManager() {
        auto& manager = rt.CreateObject("RemoteConfigs").AddComponent<OrvelRemoteConfigsManager>();
        manager.OnRemoteConfigReady.Add([this] { readyRaised++; });
        manager.OnRemoteConfigsUpdated.Add([this] { updatesRaised++; });
        return manager;
    }
    // Counts recorded calls by the start of their text: rfind with position 0 can match only
    // there, so the arguments after the name don't matter.
    size_t Lookups() const {
        return std::count_if(analytics->calls.begin(), analytics->calls.end(), [](const std::string& call) {
            return call.rfind("GetRemoteConfigsValueAsString", 0) == 0;
        });
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    int readyRaised = 0;
    int updatesRaised = 0;
};

TEST_F(RemoteConfigTest, ValuesConvertToTheAskedTypeOrFailWithTheirErrorLine) {
    Deliver();
    const std::string prefix = "OrvelSDK Error fetching remote config value for key: ";
    struct Case {
        const char* key;
        const char* type;
        bool found;
        std::string value;  // as text; the zero value when not found
        std::string errorLine;
    };
    // What a text can be read as decides the outcome: "12" works as int, float and string but not
    // as bool, and the delivered "TRUE" is read as true. A value that can't be converted logs an
    // error, while an absent key fails without one.
    const Case cases[] = {
        {"int_interval", "int", true, "12", ""},
        {"int_interval", "string", true, "12", ""},
        {"int_interval", "float", true, "12", ""},
        {"int_interval", "bool", false, "false", prefix + "int_interval. Exception: Unsupported type: bool"},
        {"name", "int", false, "0", prefix + "name. Exception: Unsupported type: int"},
        {"name", "string", true, "abc", ""},
        {"name", "bool", false, "false", prefix + "name. Exception: Unsupported type: bool"},
        {"use_auto_int", "bool", true, "true", ""},
        {"ratio", "float", true, "0.25", ""},
        {"ratio", "int", false, "0", prefix + "ratio. Exception: Unsupported type: int"},
        {"absent", "string", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " as " + c.type);
        // The log is emptied for each row, so the single error line expected below belongs to this
        // lookup alone.
        rt.log().Clear();
        std::string type = c.type;
        auto [found, value] = type == "int"     ? Ask<int>(c.key)
                              : type == "float" ? Ask<float>(c.key)
                              : type == "bool"  ? Ask<bool>(c.key)
                                                : Ask<std::string>(c.key);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(value, c.value);
        if (c.errorLine.empty()) {
            EXPECT_TRUE(rt.log().Lines().empty());
        } else {
            ASSERT_EQ(rt.log().Lines().size(), 1u);
            EXPECT_EQ(rt.log().Lines()[0].severity, LogSeverity::Error);
            EXPECT_EQ(rt.log().Lines()[0].text, c.errorLine);
        }
    }
}

TEST_F(RemoteConfigTest, BeforeTheValuesAreReadyNothingIsLookedUp) {
    int result = -1;
    EXPECT_FALSE(
        OrvelRemoteConfigsManager::TryGetRemoteConfigValue(OrvelSDKRemoteConfigs::INT_INTERVAL, result));
    // The caller's -1 is overwritten even though the lookup fails. A default kept in the result
    // variable doesn't survive, so callers have to check the returned bool.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Lookups(), 0u);
    EXPECT_TRUE(rt.log().Lines().empty());
}

TEST_F(RemoteConfigTest, ValuesReadyBeforeStartNeverRaiseReadiness) {
    Deliver();
    AddManager();
    // The manager takes its first frame with the values already there: it marks itself ready but
    // raises no event. A listener must therefore read isRemoteConfigsReady as well as subscribe.
    rt.Step(0.1f);
    rt.Step(0.1f);
    EXPECT_EQ(readyRaised, 0);
    EXPECT_TRUE(OrvelRemoteConfigsManager::Instance()->isRemoteConfigsReady);
}

TEST_F(RemoteConfigTest, ValuesArrivingAfterStartRaiseReadinessOnceAndEachUpdate) {
    OrvelRemoteConfigsManager& manager = AddManager();
    rt.Step(0.1f);
    EXPECT_FALSE(manager.isRemoteConfigsReady);

    // The first delivery turns readiness on and also counts as an update; the second finds it
    // already on and is an update only, which gives 1 and 2 below.
    Deliver();
    Deliver();
    rt.Step(0.1f);
    EXPECT_EQ(readyRaised, 1);
    EXPECT_EQ(updatesRaised, 2);
    EXPECT_EQ(rt.log().Count("OrvelSDK GameAnalytics Remote configs updated."), 2);
}

TEST_F(RemoteConfigTest, ASecondManagerDestroysItself) {
    OrvelRemoteConfigsManager& first = AddManager();
    // The newcomer gives way as soon as it is added, with no frame in between, so Instance never
    // moves away from the first manager here.
    OrvelRemoteConfigsManager& second = AddManager();
    EXPECT_TRUE(second.gameObject().IsDestroyed());
    EXPECT_EQ(OrvelRemoteConfigsManager::Instance(), &first);
}

}  // namespace
