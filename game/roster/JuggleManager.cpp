#include "game/roster/JuggleManager.h"

#include <algorithm>
#include <string>

#include "engine/Rendering.h"
#include "engine/Tween.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"

namespace Tamber {

namespace {
using engine::GameObject;
using engine::Ref;
using engine::Vector3;

constexpr int kFifthLevel = static_cast<int>(JuggleType::FifthLevel);

JuggleController* JuggleOf(const Ref<GameObject>& obj) { return obj ? obj->GetComponent<JuggleController>() : nullptr; }
}  // namespace

void JuggleManager::Awake() {
    manager = GameManager::Instance();
    data = manager->data;
    LoadJuggles();
}

void JuggleManager::OnEnable() {
    EventManager::AddHandler(GameEvent::OnAddJuggle, Handler0(this, &JuggleManager::OnAddJuggle));
    EventManager::AddHandler(GameEvent::OnMergeJuggle, Handler0(this, &JuggleManager::OnMergeJuggle));
    EventManager::AddHandler(GameEvent::OnFloorUp, Handler0(this, &JuggleManager::OnFloorUp));
    EventManager::AddHandler(GameEvent::OnFloorDown, Handler0(this, &JuggleManager::OnFloorDown));
    EventManager::AddHandler(GameEvent::OnLoadJuggles, Handler0(this, &JuggleManager::OnLoadJuggles));
}

void JuggleManager::Start() {
    InvokeRepeating(&JuggleManager::CheckJuggleTypes, 0.05f, 0.05f);
    InvokeRepeating(&JuggleManager::CanMergeCheck, 0.05f, 0.05f);
}

// The merge lock: releases the merge button at the latest 1.5 s after a merge began.
void JuggleManager::Update() {
    if (MergeActiveCooldown > 0) MergeActiveCooldown -= runtime().time.deltaTime;
    if (MergeActiveCooldown <= 0 && _canMergeCooldown) {
        manager->_isAvailableToMerge = true;
        _canMergeCooldown = false;
    }
}

void JuggleManager::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnAddJuggle, Handler0(this, &JuggleManager::OnAddJuggle));
    EventManager::RemoveHandler(GameEvent::OnMergeJuggle, Handler0(this, &JuggleManager::OnMergeJuggle));
    EventManager::RemoveHandler(GameEvent::OnFloorUp, Handler0(this, &JuggleManager::OnFloorUp));
    EventManager::RemoveHandler(GameEvent::OnFloorDown, Handler0(this, &JuggleManager::OnFloorDown));
    EventManager::RemoveHandler(GameEvent::OnLoadJuggles, Handler0(this, &JuggleManager::OnLoadJuggles));
}

// --- handlers ----------------------------------------------------------------------------

void JuggleManager::OnAddJuggle() {
    Vector3 centre = manager->SpawnPoint ? manager->SpawnPoint->transform().position() : Vector3::Zero();
    GameObject& obj = runtime().Instantiate("JugglePrefab", centre, engine::Quaternion::Identity());
    manager->AllJuggles.push_back(obj);
    // The new pair pops up.
    if (JuggleController* juggle = obj.GetComponent<JuggleController>())
        for (GameObject* man : {juggle->Man1.Get(), juggle->Man2.Get()}) {
            if (!man) continue;
            man->transform().SetLocalScale(Vector3::Zero());
            engine::Tween::Scale(*man, Vector3::One(), 0.4f).SetEase(engine::Ease::Spring);
        }
    RepositionJuggles(false);
}

void JuggleManager::OnMergeJuggle() {
    // The panel took the merge flag before asking; a merge that cannot start (a rewarded merge
    // granted after the three it was bought for merged already) must give it back, or no merge
    // and no floor move is ever possible again.
    if (!manager->_canMerge) return ReleaseRefusedMerge();
    _canMergeCooldown = true;
    MergeActiveCooldown = kMergeLock;
    int level = MergeLevel();
    if (level < 0 || level >= kFifthLevel) return;

    // The first three of the level in roster order, passing over any already leaving in a merge.
    Merge merge;
    merge.level = level;
    for (const auto& j : manager->AllJuggles) {
        JuggleController* juggle = JuggleOf(j);
        if (!juggle || j->IsDestroyed() || IsMerging(*j) || static_cast<int>(juggle->juggleType) != level) continue;
        merge.jugglers.push_back(j);
        if (merge.jugglers.size() == 3) break;
    }
    // Counts a poll behind the roster (a rebuild just now) may promise three that are not there.
    if (merge.jugglers.size() < 3) return;
    merges_.push_back(merge);

    // Last to first; the first in roster order creates the merged juggler.
    for (auto it = merge.jugglers.rbegin(); it != merge.jugglers.rend(); ++it) {
        JuggleOf(*it)->SpawnEnable = it + 1 == merge.jugglers.rend();
        MergeStep(*it, level);
    }
}

void JuggleManager::OnLoadJuggles() { LoadJuggles(); }

// --- operations --------------------------------------------------------------------------

void JuggleManager::LoadJuggles() {
    manager->ManParticleSpawn();
    CountMergesAsDone();
    for (auto& j : manager->AllJuggles)
        if (j) runtime().Destroy(*j);
    manager->AllJuggles.clear();
    manager->SpawnPointUpdate();

    Vector3 centre = manager->SpawnPoint ? manager->SpawnPoint->transform().position() : Vector3::Zero();
    const std::vector<int32_t>& counts = Counts();
    for (size_t t = 0; t < counts.size(); t++)
        for (int32_t k = 0; k < counts[t]; k++) {
            GameObject& obj = runtime().Instantiate("JugglePrefab", centre, engine::Quaternion::Identity());
            if (JuggleController* juggle = obj.GetComponent<JuggleController>()) {
                juggle->juggleType = static_cast<JuggleType>(t);
                juggle->SetJuggleProperties();  // shows the right ball from the first frame
            }
            manager->AllJuggles.push_back(obj);
        }
    RepositionJuggles(false);
}

// Each juggler spans the circle's diameter, so N of them put their 2N players 180 / N apart.
void JuggleManager::RepositionJuggles(bool isMerge) {
    auto& juggles = manager->AllJuggles;
    size_t n = juggles.size();
    float step = SetAngleDegree();
    for (size_t i = 0; i < n; i++) {
        if (!juggles[i]) continue;
        float angle = step * static_cast<float>(n - 1 - i);
        engine::Tween::Rotate(*juggles[i], {0, angle, 0}, 0.3f).SetEase(engine::Ease::Spring);
    }
    if (!isMerge) ApplyReorganizePattern();
}

float JuggleManager::SetAngleDegree() const {
    size_t n = manager->AllJuggles.size();
    return n == 0 ? 0.0f : 180.0f / static_cast<float>(n);
}

void JuggleManager::CheckJuggleTypes() {
    std::vector<int32_t>& counts = Counts();
    GameData::ResetList(counts);
    const size_t levels = counts.size();
    int32_t* count = counts.data();
    const auto& juggles = manager->AllJuggles;
    const size_t n = juggles.size();
    if (roster_.size() != n) roster_.resize(n);
    engine::Ref<JuggleController>* roster = roster_.data();
    for (size_t i = 0; i < n; i++) {
        // A juggler's controller is its template's for its whole life: once found, it is kept
        // (its id is its juggler's), and reads as gone with its juggler.
        if (roster[i].Id() != juggles[i].Id()) roster[i] = JuggleOf(juggles[i]);
        // Jugglers in a merge animation count until they are destroyed.
        const JuggleController* juggle = roster[i].Get();
        if (!juggle || juggle->gameObject().IsDestroyed()) continue;
        auto level = static_cast<size_t>(juggle->juggleType);
        if (level < levels) count[level]++;
    }
    // Every flag is written: none needs clearing first.
    std::vector<bool>& bools = data->JuggleTypeBools;
    for (size_t i = 0; i < bools.size(); i++) bools[i] = i < levels && counts[i] > 2;

    // A merge whose three are gone is now in the counts as it ended.
    if (merges_.empty()) return;
    merges_.erase(std::remove_if(merges_.begin(), merges_.end(),
                                 [](const Merge& m) {
                                     return std::none_of(m.jugglers.begin(), m.jugglers.end(),
                                                         [](const auto& j) { return bool(j); });
                                 }),
                  merges_.end());
}

void JuggleManager::CanMergeCheck() {
    bool can = false;
    for (size_t i = 0; i < data->JuggleTypeBools.size(); i++)
        if (data->JuggleTypeBools[i] && static_cast<int>(i) != kFifthLevel) can = true;
    manager->_canMerge = can;
}

void JuggleManager::RepositionMergedJuggles() { RepositionJuggles(true); }

void JuggleManager::ApplyReorganizePattern() { EventManager::Broadcast(GameEvent::OnReorganizePattern); }

void JuggleManager::ActivateAvailableMerge() { manager->_isAvailableToMerge = true; }

// --- helpers -----------------------------------------------------------------------------

std::vector<int32_t>& JuggleManager::Counts() { return data->floors[static_cast<size_t>(loadIndex)].JuggleTypeCounts; }

int JuggleManager::MergeLevel() const {
    const auto& bools = data->JuggleTypeBools;
    for (size_t i = 0; i < bools.size(); i++)
        if (bools[i]) return static_cast<int>(i);
    return -1;
}

bool JuggleManager::IsMerging(const GameObject& juggle) const {
    for (const Merge& m : merges_)
        for (const auto& j : m.jugglers)
            if (j.Get() == &juggle) return true;
    return false;
}

// The merge lock gives the flag back: next frame, or when a lock already running ends.
void JuggleManager::ReleaseRefusedMerge() { _canMergeCooldown = true; }

// A rebuild during a merge counts the merge as done: the player paid for it, so the roster is
// built as if the three had already become one, and the interrupted animation (whose jugglers
// the rebuild destroys) never creates a second merged juggler.
void JuggleManager::CountMergesAsDone() {
    if (merges_.empty()) return;
    std::vector<int32_t>& counts = Counts();
    for (const Merge& m : merges_) {
        auto level = static_cast<size_t>(m.level);
        if (level + 1 >= counts.size()) continue;
        counts[level] = std::max(0, counts[level] - 3);
        counts[level + 1]++;
    }
    merges_.clear();
    manager->_isAvailableToMerge = true;
}

// Stage 1: the ball vanishes and the two players run to the centre.
void JuggleManager::MergeStep(const Ref<GameObject>& juggle, int level) {
    JuggleController* jc = JuggleOf(juggle);
    if (GameObject* ball = jc->CurrentBall.Get()) {
        if (auto* r = ball->GetComponent<engine::Renderer>()) r->SetEnabled(false);
        if (GameObject* first = ball->GetChild(0)) first->SetActive(false);
    }
    if (jc->anim) jc->anim->SetEnabled(false);
    if (jc->Man1) engine::Tween::MoveLocalX(*jc->Man1, -1, 0.5f).SetEase(engine::Ease::Spring);
    if (!jc->Man2) return;
    Ref<JuggleManager> self(this);
    engine::Tween::MoveLocalX(*jc->Man2, 1, 0.5f).SetEase(engine::Ease::Spring).OnComplete([self, juggle, level] {
        if (self && juggle) self->MergeSpin(juggle, level);
    });
}

// Stage 2: three full turns about the vertical axis.
void JuggleManager::MergeSpin(const Ref<GameObject>& juggle, int level) {
    Ref<JuggleManager> self(this);
    engine::Tween::RotateAround(*juggle, Vector3::Up(), 1080, 0.8f).OnComplete([self, juggle, level] {
        if (self && juggle) self->MergeEnd(juggle, level);
    });
}

// Stage 3: the juggler goes; the first of the three leaves the merged juggler behind.
void JuggleManager::MergeEnd(const Ref<GameObject>& juggle, int level) {
    bool spawn = JuggleOf(juggle)->SpawnEnable;
    runtime().Destroy(*juggle);
    manager->_isAvailableToMerge = true;
    if (spawn) SpawnMerged(level);
}

void JuggleManager::SpawnMerged(int level) {
    engine::Runtime& rt = runtime();
    Vector3 centre = manager->SpawnPoint ? manager->SpawnPoint->transform().position() : Vector3::Zero();
    GameObject& smoke = rt.Instantiate("MergeSmoke", centre + Vector3{0, 2, 0}, engine::Quaternion::Identity());
    rt.Destroy(smoke, 1.0f);

    GameObject& obj = rt.Instantiate("JugglePrefab", centre, engine::Quaternion::Identity());
    JuggleController* juggle = obj.GetComponent<JuggleController>();
    // The merged pair steps out of the centre to the template's places.
    if (GameObject* man = juggle->Man1.Get()) {
        man->transform().SetLocalPosition({-1, 0, 0});
        engine::Tween::MoveLocalX(*man, -5, 0.5f).SetEase(engine::Ease::Spring).SetDelay(0.3f);
    }
    if (GameObject* man = juggle->Man2.Get()) {
        man->transform().SetLocalPosition({1, 0, 0});
        engine::Tween::MoveLocalX(*man, 5, 0.5f).SetEase(engine::Ease::Spring).SetDelay(0.3f);
    }
    juggle->juggleType = static_cast<JuggleType>(level + 1);
    juggle->SetJuggleProperties();
    manager->AllJuggles.push_back(obj);

    // By then the destroyed three are gone from the roster.
    Invoke(&JuggleManager::RepositionMergedJuggles, 0.05f);
    Invoke(&JuggleManager::ApplyReorganizePattern, 0.5f);
    EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("MergeSound")));
}

}  // namespace Tamber
