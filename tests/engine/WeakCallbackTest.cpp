// A weak-bound callback reaches its component while the object lives and goes quiet once it is removed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/WeakCallback.h"

namespace {

struct Recorder : engine::Component {
    std::vector<std::string>* calls = nullptr;
    void Heard(const std::string& tag, int value) { calls->push_back(tag + std::to_string(value)); }
};

TEST(WeakCallbackTest, PassesBoundThenCallArgumentsUntilTheObjectIsRemoved) {
    engine::Runtime rt(1);
    std::vector<std::string> calls;
    engine::GameObject& obj = rt.CreateObject("Recorder");
    Recorder& recorder = obj.AddComponent<Recorder>();
    recorder.calls = &calls;
    std::function<void(int)> callback = engine::WeakCallback(&recorder, &Recorder::Heard, std::string("a"));

    callback(1);
    rt.Destroy(obj);
    callback(2);  // marked, not yet removed: still readable, still reached
    rt.Step(0.1f);
    callback(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "a2"}));
}

}  // namespace
