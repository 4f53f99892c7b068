/*
 * Checks that animation clips are read from JSON correctly, first as the shipped set registered
 * into a runtime and then as single texts parsed alone. The loader gets its files through a
 * function from relative path to text, so one test feeds it the source tree and another a few
 * strings in memory. The shipped clips are held to a fixed pattern of timed events, while faulty
 * input must throw a runtime_error whose message names the file and the place in it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/ClipLoader.h"

namespace {

// A file that cannot be opened gives nullopt, which the loader reports as missing; an empty file
// would give an empty string instead.
app::AssetSource SourceAssets() {
    return [](const std::string& rel) -> std::optional<std::string> {
        std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/" + rel, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
}

// The result points into clip.events, so it holds only while the clip lives unchanged. The first
// match wins, and null means there is none.
const engine::AnimationEvent* FindEvent(const engine::AnimationClip& clip, const std::string& argument) {
    for (const auto& e : clip.events)
        if (e.method == "ManAnimTrigger" && e.argument == argument) return &e;
    return nullptr;
}

// Each cycle is one round trip: two strikes, each a bounce with its player's kick just before,
// and one resynchronisation point.
TEST(ClipLoaderTest, KickClipsHaveOneRoundTripPerCycle) {
    engine::Runtime rt{1};
    auto names = app::RegisterClips(rt, SourceAssets());
    const char* styles[] = {"JuggleKick", "JuggleHead", "JuggleKnee", "JuggleFloor", "JuggleBicycle"};
    float longest = 0;
    // Counts from 1 because the trigger arguments carry the style's number: k = 2 is "JuggleHead"
    // with "2Man1" and "2Man2".
    for (int k = 1; k <= 5; k++) {
        SCOPED_TRACE(styles[k - 1]);
        auto clip = rt.FindClip(styles[k - 1]);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->loop);
        EXPECT_GE(clip->length, 1.0f);
        EXPECT_LE(clip->length, 1.6f);
        longest = std::max(longest, clip->length);

        // Bounce times are kept in the order the clip lists its events, so the comparisons below
        // also need the earlier bounce to be listed first.
        std::vector<float> bounces;
        int reorganize = 0;
        for (const auto& e : clip->events) {
            if (e.method == "BounceEarnMoney") bounces.push_back(e.time);
            if (e.method == "ReOrganizePattern") reorganize++;
        }
        EXPECT_EQ(reorganize, 1);
        ASSERT_EQ(bounces.size(), 2u);
        const auto* man1 = FindEvent(*clip, std::to_string(k) + "Man1");
        const auto* man2 = FindEvent(*clip, std::to_string(k) + "Man2");
        ASSERT_TRUE(man1 && man2);
        // Player 1 winds up shortly before the first bounce, player 2 before the second.
        EXPECT_LT(man1->time, bounces[0]);
        EXPECT_GT(man2->time, bounces[0]);
        EXPECT_LT(man2->time, bounces[1]);
        // Two bounces, two kick triggers and one resynchronisation make five, so a stray extra
        // event fails here.
        EXPECT_EQ(clip->events.size(), 5u);
    }
    // The maximum is a copy of one clip's length, so exact equality works without a tolerance.
    EXPECT_EQ(rt.FindClip("JuggleBicycle")->length, longest);
    EXPECT_EQ(names.size(), 5u);
}

TEST(ClipLoaderTest, ReadsLengthLoopAndArguments) {
    engine::AnimationClip clip = app::ParseClip(R"({"name": "C", "length": 2, "loop": false, "events": [
        {"time": 0.5, "method": "B"}, {"time": 0, "method": "A", "argument": "x"}]})",
                                                "c.json");
    EXPECT_EQ(clip.name, "C");
    EXPECT_FLOAT_EQ(clip.length, 2);
    EXPECT_FALSE(clip.loop);
    ASSERT_EQ(clip.events.size(), 2u);
    // Events keep the order of the text and are not sorted by time: A at 0 is listed after B at
    // 0.5 and stays at index 1.
    EXPECT_EQ(clip.events[1].method, "A");
    EXPECT_EQ(clip.events[1].argument, "x");
    EXPECT_TRUE(clip.events[0].argument.empty());
}

TEST(ClipLoaderTest, FaultyClipsAreRejectedWithTheirPlace) {
    // The expected text is only searched for within the message, so the shorter entries pin the
    // place and the key but not the full wording. Events are counted from 0, and an event at time
    // 1 in a clip of length 1 is already out of range.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"({"name": "C", "length": 0})", "c.json: clip: \"length\" must be a number of seconds above 0"},
        {R"({"name": "C"})", "c.json: clip: \"length\""},
        {R"({"length": 1})", "c.json: clip: \"name\""},
        {R"({"name": "C", "length": 1, "events": [{"time": 1, "method": "M"}]})",
         "c.json: event 0: \"time\" must be a number in [0, 1)"},
        {R"({"name": "C", "length": 1, "events": [{"time": 0.5, "method": "M"}, {"time": -0.1, "method": "M"}]})",
         "c.json: event 1: \"time\""},
        {R"({"name": "C", "length": 1, "events": [{"time": 0.5}]})", "c.json: event 0: \"method\""},
        {R"({"name": "C", "length": 1, "events": [{"time": 0.5, "method": "M", "arg": "x"}]})",
         "c.json: event 0: unknown key 'arg'"},
        {R"({"name": "C", "length": 1, "lenght": 2})", "c.json: clip: unknown key 'lenght'"},
        {R"({"name": "C", "length": 1,)", "c.json: not JSON"},
    };
    for (const Case& c : cases) {
        try {
            app::ParseClip(c.text, "c.json");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
}

TEST(ClipLoaderTest, AMissingListedClipStopsTheLoad) {
    engine::Runtime rt{1};
    auto assets = [](const std::string& rel) -> std::optional<std::string> {
        // Entries of the index are relative to the clips folder, so "A.json" is asked for as
        // "clips/A.json". A is valid, which leaves the second entry as the sole cause of the
        // error.
        if (rel == "clips/index.json") return std::string(R"(["A.json", "Gone.json"])");
        if (rel == "clips/A.json") return std::string(R"({"name": "A", "length": 1})");
        return std::nullopt;
    };
    try {
        app::RegisterClips(rt, assets);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "clips/Gone.json: missing");
    }
}

}  // namespace
