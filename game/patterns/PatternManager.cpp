/*
 * Steps through the patterns on a countdown and spreads the jugglers' shared kick animation over
 * its cycle. When the countdown ends, Update broadcasts OnSetNewPattern, and this class's own
 * handler picks the next pattern and lays it out; a broadcast from elsewhere takes the same path
 * and restarts the countdown. Each layout needs SetAnimType first, since OrganizePattern plays
 * whatever AnimType then holds. Saved preferences carry the begin flag in and the two unlock flags
 * out.
 */
#include "game/patterns/PatternManager.h"

#include "engine/Animator.h"
#include "engine/RuntimeApi.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"
#include "game/settings/Haptics.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
bool PatternsBegun() {
    static const std::string kPatternBegin = "PatternBegin";
    return PlayerPrefsPro::GetInt(kPatternBegin) == 1;
}

// The layouts of these two patterns open the floor buttons and the shop.
void OpenGate(const char* key) {
    PlayerPrefsPro::SetInt(key, 1);
    PlayerPrefsPro::Save();
}
}  // namespace

void PatternManager::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
    NewPatternCooldown = data ? data->NewPatternCooldown : 0;
}

void PatternManager::OnEnable() {
    // Each handler added here has its counterpart in OnDisable; keep the two lists in step, or a
    // disabled manager would still receive broadcasts.
    EventManager::AddHandler(GameEvent::OnSetNewPattern, Handler0(this, &PatternManager::OnSetNewPattern));
    EventManager::AddHandler(GameEvent::OnReorganizePattern, Handler0(this, &PatternManager::OnReorganizePattern));
    EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(this, &PatternManager::OnPatternBegin));
}

void PatternManager::Update() {
    // The countdown stands still until the patterns have begun. The record's cooldown has to be
    // above zero, otherwise the second branch runs on every frame.
    if (NewPatternCooldown > 0 && PatternsBegun()) {
        NewPatternCooldown -= runtime().time.deltaTime;
    } else if (NewPatternCooldown <= 0) {
        NewPatternCooldown = data ? data->NewPatternCooldown : 0;
        EventManager::Broadcast(GameEvent::OnSetNewPattern);
        if (manager) manager->RandomRefereeSound();
        Haptics::Vibrate(30);
    }
}

void PatternManager::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnSetNewPattern, Handler0(this, &PatternManager::OnSetNewPattern));
    EventManager::RemoveHandler(GameEvent::OnReorganizePattern, Handler0(this, &PatternManager::OnReorganizePattern));
    EventManager::RemoveHandler(GameEvent::OnPatternBegin, Handler0(this, &PatternManager::OnPatternBegin));
}

void PatternManager::OnSetNewPattern() {
    SetAnimType();
    SelectNextPattern();
    OrganizePattern();
    NewPatternCooldown = data ? data->NewPatternCooldown : 0;
    Haptics::Peek();
}

void PatternManager::OnReorganizePattern() {
    // Before the patterns begin every juggler kicks on its own.
    if (!PatternsBegun()) return;
    SetAnimType();
    OrganizePattern();
}

void PatternManager::OnPatternBegin() {
    SetAnimType();
    OrganizePattern();
}

void PatternManager::SelectNextPattern() {
    // Hypnosis wraps round to Harmony; the step of one needs the enumerators to be consecutive
    // with Hypnosis last.
    patternType = patternType == PatternType::Hypnosis ? PatternType::Harmony
                                                       : static_cast<PatternType>(static_cast<int32_t>(patternType) + 1);
}

void PatternManager::SetAnimType() {
    const char* state = KickStyleState(RandomAnimType);
    // A style outside 0 to 4 keeps the previous state name and its clip, so the two still belong
    // together.
    if (!state) return;
    AnimType = state;
    // Found once here: every juggler plays it ten times a second.
    AnimTypeClip = runtime().FindClip(AnimType);
}

void PatternManager::OrganizePattern() {
    int n = manager ? static_cast<int>(manager->AllJuggles.size()) : 0;
    for (int i = 0; i < n; i++) PlayAnim(i, AnimType, PatternTiming(patternType, i, n));
    // Runs at each layout of the pattern, reorganizations included and even with an empty roster;
    // storing 1 again changes nothing.
    if (patternType == PatternType::WaveCrash) OpenGate("NextFloorAvailable");
    if (patternType == PatternType::Daisy) OpenGate("ShopAvailable");
}

void PatternManager::PlayAnim(int index, const std::string& animType, float patternTiming) {
    if (!manager || index < 0 || index >= static_cast<int>(manager->AllJuggles.size())) return;
    engine::GameObject* juggle = manager->AllJuggles[static_cast<size_t>(index)].Get();
    if (!juggle) return;
    // Only the first juggler may ask for a resynchronisation, so one request comes per layout.
    if (auto* controller = juggle->GetComponent<JuggleController>()) controller->_canReorganize = index == 0;
    if (auto* animator = juggle->GetComponent<engine::Animator>()) animator->Play(animType, 0, patternTiming);
}

void PatternManager::ReorganizePattern() {
    // Same work as OnReorganizePattern, but without waiting for the patterns to have begun.
    SetAnimType();
    OrganizePattern();
}

// Kept in 32-bit floats and in this order of operations: the starts must match the shipped game's.
float PatternManager::PatternTiming(PatternType pattern, int i, int n) {
    // Needs n above zero and i from 0 to n - 1, as OrganizePattern's loop gives. With n = 4,
    // Harmony starts the jugglers at 0, 0.25, 0.5 and 0.75.
    const float fi = static_cast<float>(i);
    const float fn = static_cast<float>(n);
    const float step = 1.0f / fn;
    switch (pattern) {
        case PatternType::Harmony: return step * fi;
        case PatternType::Circle: return (fi * 0.5f) * step;
        // Even jugglers start after 1 and odd ones before it, drifting apart with i: for n = 4 the
        // starts are 1, 0.97, 1.06 and 0.91.
        case PatternType::WaveCrash: return i % 2 == 0 ? 1.0f + (fi * 0.12f) * step : 1.0f - (fi * 0.12f) * step;
        // Starts may pass 1: for n = 6 the step is 1 / 4, so the last juggler gets 1.25.
        case PatternType::Daisy: return (1.0f / (fn / 1.5f)) * fi;
        case PatternType::SideToSide: return step * 0.1f;
        case PatternType::Whip: return (fi * 0.2f) * step;
        case PatternType::Spiral: return (fi * 0.75f) * step;
        // Clearing the lowest bit gives neighbours one start: for n = 4, jugglers 0 and 1 get 0,
        // and 2 and 3 get 0.25.
        case PatternType::DoubleCircle: return (static_cast<float>(i & ~1) * 0.5f) * step;
        case PatternType::Hypnosis: {
            static const float kHypnosis[] = {0.02f, 0.04f, 0.06f, 0.08f, 0.1f};
            return kHypnosis[i % 5];
        }
    }
    return 0;
}

const char* PatternManager::KickStyleState(int style) {
    static const char* const kStates[] = {"JuggleKick", "JuggleHead", "JuggleKnee", "JuggleFloor", "JuggleBicycle"};
    return style >= 0 && style < 5 ? kStates[style] : nullptr;
}

}  // namespace Tamber
