/*
 * Drives the per-frame upkeep of the game scene around one mode flag. The bonus events only set
 * gameStateEnum; Update then reads it to place the spawn point and to show either the office or
 * the stadium. Update also clears the roster of gone jugglers and starts the pattern, while a
 * repeating timer saves the record on its own. The stored PatternBegin flag links sessions: Update
 * sets it once, and Start reads it on later runs.
 */
#include "game/state/GameManager.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "game/state/EventManager.h"
#include "game/state/JugglePlayers.h"
#include "game/state/SaveManager.h"
#include "platform/Vibration.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

void GameManager::Awake() {
    runtime().time.targetFrameRate = 60;
    if (auto* vibration = runtime().Service<platform::Vibration>()) vibration->Init();
    SpawnPointUpdate();
}

void GameManager::OnEnable() {
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &GameManager::OnBonus));
    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(this, &GameManager::OnBonusExit));
}

void GameManager::Start() {
    InvokeRepeating(&GameManager::SaveData, 0.1f, 0.1f);
    // A returning player's patterns resume at once.
    if (PlayerPrefsPro::GetInt("PatternBegin") == 1) EventManager::Broadcast(GameEvent::OnPatternBegin);
}

void GameManager::Update() {
    // Runs before the size test below, so that gone jugglers do not count towards the four that
    // start the pattern.
    DropGoneJuggles();
    static const std::string kPatternBegin = "PatternBegin";
    // The fourth juggler triggers this once; the flag is saved at once, so later frames and
    // sessions skip it.
    if (AllJuggles.size() > 3 && PlayerPrefsPro::GetInt(kPatternBegin) == 0) {
        EventManager::Broadcast(GameEvent::OnPatternBegin);
        PlayerPrefsPro::SetInt("PatternBegin", 1);
        PlayerPrefsPro::Save();
    }
    SpawnPointUpdate();
    bool bonus = gameStateEnum == GameState::BonusState;
    if (engine::GameObject* building = Skyscraper.Get()) building->SetActive(!bonus);
    if (engine::GameObject* stadium = Stadium.Get()) stadium->SetActive(bonus);
}

void GameManager::OnDisable() {
    // Names the same object and method pairs as OnEnable; a handler added there needs its removal
    // here.
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &GameManager::OnBonus));
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(this, &GameManager::OnBonusExit));
}

void GameManager::SpawnPointUpdate() {
    engine::GameObject* spawn = SpawnPoint.Get();
    if (!spawn || !data) return;
    // Floor 1 stands at height 0, so a FloorCount of 3 gives 2 * 3.73 = 7.46.
    const float height = gameStateEnum == GameState::BonusState
                             ? 0.0f
                             : static_cast<float>(data->FloorCount - 1) * kFloorHeight;
    engine::Transform& t = spawn->transform();
    // Only y is replaced; x and z keep their current values.
    spawnPlace_.Keep(t, height, 0, [&t, height] {
        engine::Vector3 p = t.position();
        p.y = height;
        t.SetPosition(p);
    });
}

void GameManager::DropGoneJuggles() {
    const auto gone = [](const engine::Ref<engine::GameObject>& r) { return !r; };
    const uint64_t removed = runtime().RemovedCount();
    // An unchanged count means no object went since the last sweep, so the scan is skipped. The
    // initial UINT64_MAX makes the first call sweep.
    if (removed == rosterCheckedAt_) {
        assert(std::none_of(AllJuggles.begin(), AllJuggles.end(), gone) &&
               "the roster was given a gone object");
        return;
    }
    // remove_if keeps the survivors in order, so the roster stays in creation order.
    AllJuggles.erase(std::remove_if(AllJuggles.begin(), AllJuggles.end(), gone), AllJuggles.end());
    rosterCheckedAt_ = removed;
}

// Hidden jugglers stay in the roster and still count in its size.
void GameManager::HideAllJuggles() {
    for (auto& j : AllJuggles)
        if (j) j->SetActive(false);
}

void GameManager::UnhideAllJuggles() {
    for (auto& j : AllJuggles)
        if (j) j->SetActive(true);
}

void GameManager::ManParticleSpawn() {
    auto juggles = AllJuggles;  // creating objects must not disturb the walk
    for (auto& j : juggles) {
        if (!j) continue;
        auto* juggle = j->GetComponent<JugglePlayers>();
        if (!juggle) continue;
        for (engine::GameObject* man : {juggle->Man1.Get(), juggle->Man2.Get()}) {
            if (!man) continue;
            engine::Vector3 at = man->transform().position() + engine::Vector3{0, 1.5f, 0};
            engine::GameObject& smoke = runtime().Instantiate("MergeSmoke", at, engine::Quaternion::Identity());
            smoke.transform().SetLocalScale(smoke.transform().localScale * 0.5f);
            runtime().Destroy(smoke, 1.0f);
        }
    }
}

void GameManager::RandomRefereeSound() {
    // Picks 0 to 3 become the sound names Referee1 to Referee4.
    int pick = runtime().random().Range(0, 4);
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("Referee") + std::to_string(pick + 1)));
}

void GameManager::OnBonus() { gameStateEnum = GameState::BonusState; }
void GameManager::OnBonusExit() { gameStateEnum = GameState::NormalState; }

void GameManager::SaveData() {
    // A bank kept in memory is never written out: the record's text would be read by nobody.
    if (data && !PlayerPrefsPro::KeptInMemory()) SaveManager::SaveData(*data);
}

}  // namespace Tamber
