// The SDK's process-wide components share one rule: the first to wake is Instance and survives
// scene loads; another of the same kind destroys itself at once; Instance empties with its holder.
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "sdk/InternetManager.h"
#include "sdk/OrvelRemoteConfigsManager.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

namespace {

constexpr float kDt = 0.1f;

template <class T>
class SingletonTest : public ::testing::Test {
protected:
    // The storage is registered before a test can add a component, and both scenes build nothing,
    // so the only objects in play are those a test creates itself. Scene 0 is loaded here, which
    // leaves scene 1 for a test to change to.
    SingletonTest() : rt(7) {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.RegisterScene(0, "Loading", [](engine::Runtime&) {});
        rt.RegisterScene(1, "Game", [](engine::Runtime&) {});
        rt.LoadSceneNow(0);
    }

    T& Create(const char* name) { return rt.CreateObject(name).template AddComponent<T>(); }

    engine::Runtime rt;
};

using SdkSingletons = ::testing::Types<Orvel::SDK::InternetManager, OrvelSDK::Ads::AdsManager, AdUnitManager,
                                       OrvelSDKIronSourceManager, Orvel::SDK::OrvelRemoteConfigsManager,
                                       AdjustLtvCollector, OrvelSDKEventsManager>;
// Each test body below runs once for each type in the list, so a component added there gets all
// three checks without a test of its own.
TYPED_TEST_SUITE(SingletonTest, SdkSingletons);

TYPED_TEST(SingletonTest, ASecondOneDestroysItselfAtOnceAndTheFirstStaysInstanceAcrossSceneLoads) {
    TypeParam& first = this->Create("First");
    TypeParam& second = this->Create("Second");
    EXPECT_FALSE(first.gameObject().IsDestroyed());
    EXPECT_TRUE(second.gameObject().IsDestroyed());
    EXPECT_EQ(TypeParam::Instance(), &first);
    // The handle is made while the destroyed component can still be named. After the step the
    // plain reference must not be used, while the handle simply reads as false.
    engine::Ref<TypeParam> secondRef(&second);
    this->rt.Step(kDt);
    EXPECT_FALSE(secondRef);
    this->rt.LoadSceneNow(1);
    this->rt.Step(kDt);
    EXPECT_EQ(TypeParam::Instance(), &first);
}

TYPED_TEST(SingletonTest, InstanceEmptiesWithItsHolderAndTheNextOneTakesIt) {
    TypeParam& first = this->Create("First");
    this->rt.Step(kDt);
    // Destroy is followed by a step so that the removal has finished before Instance is asked.
    this->rt.Destroy(first.gameObject());
    this->rt.Step(kDt);
    // OrvelSDKEventsManager::Instance makes a new one on demand instead of answering nothing.
    if constexpr (!std::is_same_v<TypeParam, OrvelSDKEventsManager>) {
        EXPECT_EQ(TypeParam::Instance(), nullptr);
    }
    TypeParam& next = this->Create("Next");
    EXPECT_FALSE(next.gameObject().IsDestroyed());
    EXPECT_EQ(TypeParam::Instance(), &next);
}

TYPED_TEST(SingletonTest, EachRuntimeHasItsOwn) {
    TypeParam& first = this->Create("First");
    // Making a second runtime also makes it the current one, which is why Instance answers own
    // below although first is still alive in rt.
    engine::Runtime other(8);
    other.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
    TypeParam& own = other.CreateObject("Own").template AddComponent<TypeParam>();
    EXPECT_FALSE(own.gameObject().IsDestroyed());
    EXPECT_EQ(TypeParam::Instance(), &own);
    // Instance follows the current runtime, so switching back must find first again, untouched by
    // the other runtime's component.
    this->rt.MakeCurrent();
    EXPECT_EQ(TypeParam::Instance(), &first);
}

}  // namespace
