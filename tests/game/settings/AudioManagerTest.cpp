/*
 * Sends play-sound events to an AudioManager in a bare runtime and reads the runtime's own sound
 * tallies. The constructor wires the manager and its two sources inside one build and steps a
 * frame, so a test starts with the manager listening.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "game/settings/AudioManager.h"
#include "platform/MemoryStorage.h"

namespace Tamber {
namespace {

class AudioManagerTest : public ::testing::Test {
protected:
    AudioManagerTest() {
        // Storage has to be in place first, as the stored sound setting is applied when the
        // manager starts.
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.BeginBuild();
        engine::GameObject& obj = rt.CreateObject("AudioManager");
        audio = &obj.AddComponent<AudioManager>();
        audio->audioPlay = &rt.CreateObject("AudioPlay", &obj).AddComponent<engine::AudioSource>();
        audio->soundPlay = &rt.CreateObject("SoundPlay", &obj).AddComponent<engine::AudioSource>();
        rt.EndBuild();
        rt.Step(1.0f / 60);
    }
    static void Play(const EventArg& value) { EventManager::Broadcast(GameEvent::OnPlaySound, value); }
    int Count(const std::string& clip) const {
        // find keeps the lookup const and reports a clip that was not played as 0.
        auto it = rt.SoundCounts().find(clip);
        return it == rt.SoundCounts().end() ? 0 : it->second;
    }

    engine::Runtime rt{9};
    AudioManager* audio = nullptr;
};

TEST_F(AudioManagerTest, EffectsOfOneFrameAllPlay) {
    Play(std::string("AddPop"));
    Play(std::string("AddPop"));
    Play(std::string("MergeSound"));
    EXPECT_EQ(Count("AddPop"), 2);
    EXPECT_EQ(Count("MergeSound"), 1);
    EXPECT_EQ(rt.FrameSounds().size(), 3u);
    // The source keeps the last name sent, while the counts above include the earlier ones.
    EXPECT_EQ(audio->audioPlay->clip, "MergeSound");
}

TEST_F(AudioManagerTest, AValueThatIsNoStringIsIgnored) {
    Play(42);
    Play(EventArg());
    EXPECT_TRUE(rt.SoundCounts().empty());
}

TEST_F(AudioManagerTest, AnInactiveManagerMissesTheEvent) {
    audio->gameObject().SetActive(false);
    Play(std::string("Referee1"));
    // Reactivating does not replay what was missed.
    audio->gameObject().SetActive(true);
    Play(std::string("Referee2"));
    EXPECT_EQ(Count("Referee1"), 0);
    EXPECT_EQ(Count("Referee2"), 1);
}

}  // namespace
}  // namespace Tamber
