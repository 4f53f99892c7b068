/*
 * Builds the small scene that game tests run in and drives its clock. The fixture constructor
 * registers storage and templates, opens a scene build, adds a manager and leaves the build open,
 * so a test can add its own components before anything wakes. Boot closes that build once, and
 * stepping frames boots on demand.
 */
#include "tests/support/GameFixture.h"

#include <fstream>
#include <sstream>

#include "engine/Animator.h"
#include "engine/JsonRecord.h"
#include "engine/Rendering.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"
#include "game/roster/MoneyEarn.h"
#include "platform/KeyValueStorage.h"

namespace Tamber::testing {

GameData DefaultRecord() {
    std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/GameData.json");
    std::stringstream text;
    text << in.rdbuf();
    GameData data;
    std::string error;
    // ADD_FAILURE is non-fatal and, unlike FAIL, allowed in a function that returns a value. The
    // test is marked failed, yet the record is still returned with whatever Overwrite left in it.
    if (!engine::json::Overwrite(text.str(), data, &error)) ADD_FAILURE() << "default record: " << error;
    return data;
}

namespace {
engine::GameObject& Child(engine::Runtime& rt, engine::GameObject& parent, const std::string& name) {
    return rt.CreateObject(name, &parent);
}

void BuildMan(engine::Runtime& rt, engine::GameObject& man, float x) {
    man.transform().SetLocalPosition({x, 0, 0});
    man.AddComponent<engine::Animator>();
    // Creation order matters: Body is child 0 and Outfit child 1, where the game expects the
    // outfit renderer.
    Child(rt, man, "Body").AddComponent<engine::MeshFilter>().SetMesh("Man");
    Child(rt, man, "Outfit").AddComponent<engine::Renderer>().SetMaterial("Outfit0");
}

void BuildJuggle(engine::Runtime& rt, engine::GameObject& root) {
    root.AddComponent<engine::Animator>();
    auto& juggle = root.AddComponent<JuggleController>();
    engine::GameObject& man1 = Child(rt, root, "Man1");
    engine::GameObject& man2 = Child(rt, root, "Man2");
    BuildMan(rt, man1, -5);
    BuildMan(rt, man2, 5);
    juggle.Man1 = man1;
    juggle.Man2 = man2;
    // One index ties the lists together: level 2 appends Ball2, Outfit2, BallMesh2 and BallSkin2,
    // so every list must grow once per pass.
    for (int level = 0; level < 5; level++) {
        engine::GameObject& ball = Child(rt, root, "Ball" + std::to_string(level));
        ball.AddComponent<engine::Renderer>().SetMaterial("Ball" + std::to_string(level));
        ball.AddComponent<engine::MeshFilter>().SetMesh("Ball");
        // Must be created before FireTrail to stay the ball's first child.
        Child(rt, ball, "Shadow");
        engine::GameObject& trail = Child(rt, ball, "FireTrail");
        trail.AddComponent<engine::ParticleEffect>();
        Child(rt, trail, "Sparks").AddComponent<engine::ParticleEffect>();
        Child(rt, trail, "Smoke").AddComponent<engine::ParticleEffect>();
        juggle.AllBalls.push_back(ball);
        juggle.JuggleMaterials.push_back("Outfit" + std::to_string(level));
        juggle.AllBallMeshes.push_back("BallMesh" + std::to_string(level));
        juggle.AllBallMaterials.push_back("BallSkin" + std::to_string(level));
    }
}
}  // namespace

void RegisterJuggleTemplates(engine::Runtime& rt) {
    // The callback keeps rt by reference, so it must not outlive the runtime.
    rt.RegisterTemplate("JugglePrefab", [&rt](engine::GameObject& root) { BuildJuggle(rt, root); });
    rt.RegisterTemplate("MoneyEarn", [&rt](engine::GameObject& root) {
        root.AddComponent<MoneyEarn>();
        Child(rt, root, "Text").AddComponent<engine::TextMesh>();
    });
    rt.RegisterTemplate("MergeSmoke", [](engine::GameObject& root) { root.AddComponent<engine::ParticleEffect>(); });
    static const char* const kStates[] = {"JuggleKick", "JuggleHead", "JuggleKnee", "JuggleFloor", "JuggleBicycle"};
    for (int i = 0; i < 5; i++) {
        engine::AnimationClip clip;
        clip.name = kStates[i];
        clip.length = 1;
        // Event arguments count kicks from 1: for i = 0, JuggleKick sends "1Man1" at 0.2 and
        // "1Man2" at 0.7, each 0.05 s ahead of a bounce.
        std::string kick = std::to_string(i + 1);
        clip.events = {{0.2f, "ManAnimTrigger", kick + "Man1"},
                       {0.25f, "BounceEarnMoney", ""},
                       {0.5f, "ReOrganizePattern", ""},
                       {0.7f, "ManAnimTrigger", kick + "Man2"},
                       {0.75f, "BounceEarnMoney", ""}};
        rt.RegisterClip(clip);
    }
}

GameFixture::GameFixture() : storage(std::make_shared<platform::MemoryStorage>()), data(DefaultRecord()) {
    rt.SetService<platform::KeyValueStorage>(storage);
    RegisterJuggleTemplates(rt);
    rt.BeginBuild();
    engine::GameObject& root = rt.CreateObject("GameManager");
    manager = &root.AddComponent<GameManager>();
    // The manager gets the address of the fixture's own record, not a separate one.
    manager->data = &data;
    manager->SpawnPoint = rt.CreateObject("SpawnPoint");
    manager->Skyscraper = rt.CreateObject("Skyscraper");
    manager->Stadium = rt.CreateObject("Stadium");
}

GameFixture::~GameFixture() {
    // Closes the build for a test that never booted, so EndBuild runs exactly once either way.
    if (!booted_) rt.EndBuild();
}

void GameFixture::Boot() {
    if (booted_) return;
    booted_ = true;
    rt.EndBuild();
}

void GameFixture::StepFrames(int frames) {
    // Unlike StepSeconds, this boots first; StepFrames(0) only wakes the scene.
    Boot();
    for (int i = 0; i < frames; i++) rt.Step(kDt);
}

}  // namespace Tamber::testing
