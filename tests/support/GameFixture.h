#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "game/state/GameData.h"
#include "platform/MemoryStorage.h"

namespace Tamber {
class GameManager;
}

namespace Tamber::testing {

/// The shipped default record, read from assets/GameData.json.
GameData DefaultRecord();

/// Registers stand-in templates "JugglePrefab", "MoneyEarn" and "MergeSmoke" with the shape the
/// game relies on (two players at local x -5 and +5 with an animator and an outfit renderer as
/// second child; five balls with renderer, mesh, a first child and a fire trail with two child
/// effects) and five looping kick clips of 1 s with a bounce at 0.25 and 0.75, kicks, and a
/// resynchronisation point at 0.5.
void RegisterJuggleTemplates(engine::Runtime& rt);

/// A runtime with in-memory storage, the default record and a game scene holding only a
/// GameManager (with SpawnPoint, Skyscraper and Stadium objects). Add further components in
/// the test, then call Boot() to wake them together as a scene would.
class GameFixture : public ::testing::Test {
protected:
    GameFixture();
    ~GameFixture() override;

    /// Creates an object with one component of type T, woken when Boot() ends the build.
    template <class T>
    T& Add(const std::string& name) {
        return rt.CreateObject(name).AddComponent<T>();
    }
    /// Ends the scene build: every component added so far wakes.
    void Boot();
    /// Steps `frames` frames of kDt.
    void StepFrames(int frames);
    void StepSeconds(double seconds) { rt.Advance(seconds, kDt); }

    static constexpr float kDt = 1.0f / 60.0f;
    engine::Runtime rt{42};
    std::shared_ptr<platform::MemoryStorage> storage;
    GameData data;
    GameManager* manager = nullptr;

private:
    bool booted_ = false;
};

}  // namespace Tamber::testing
