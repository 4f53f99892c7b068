/*
 * Keeps a column of style buttons in step with the number of unlocked styles and with the style
 * the pattern manager currently holds. Start binds the buttons, lays out the column and begins a
 * repeating highlight check; an added style triggers the layout again. A tap writes the new style
 * into the pattern manager and broadcasts a reorganize, while the tint follows from the next
 * check, which reads that same value back. Layout and highlight share AvailableSlots, whose order
 * must match the style numbers.
 */
#include "game/patterns/StyleSlotControl.h"

#include "engine/Tween.h"
#include "engine/WeakCallback.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/patterns/PatternManager.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
// The pattern manager changes its pattern in the same broadcast; look a little later.
constexpr float kReadDelay = 0.05f;
constexpr float kHighlightPeriod = 0.1f;
}  // namespace

void StyleSlotControl::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void StyleSlotControl::OnEnable() {
    EventManager::AddHandler(GameEvent::OnAddKickStyle, Handler0(this, &StyleSlotControl::OnAddKickStyle));
    EventManager::AddHandler(GameEvent::OnSetNewPattern, Handler0(this, &StyleSlotControl::OnSetNewPattern));
    EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(this, &StyleSlotControl::OnPatternBegin));
    EventManager::AddHandler(GameEvent::OnReorganizePattern, Handler0(this, &StyleSlotControl::OnReorganizePattern));
}

void StyleSlotControl::Start() {
    BindSlotButtons();
    SetSlotPosition();
    InvokeRepeating(&StyleSlotControl::CheckActiveKickStyle, kHighlightPeriod, kHighlightPeriod);
}

// Mirrors OnEnable handler for handler, so a disabled bar gets no events and enabling it again
// does not register it twice.
void StyleSlotControl::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnAddKickStyle, Handler0(this, &StyleSlotControl::OnAddKickStyle));
    EventManager::RemoveHandler(GameEvent::OnSetNewPattern, Handler0(this, &StyleSlotControl::OnSetNewPattern));
    EventManager::RemoveHandler(GameEvent::OnPatternBegin, Handler0(this, &StyleSlotControl::OnPatternBegin));
    EventManager::RemoveHandler(GameEvent::OnReorganizePattern,
                                Handler0(this, &StyleSlotControl::OnReorganizePattern));
}

// Slots with an index below styleIndex are shown, so the unlocked ones are always a prefix of
// AllSlots; without a data record all are hidden.
void StyleSlotControl::SetSlotPosition() {
    AvailableSlots.clear();
    int unlocked = data ? data->styleIndex : 0;
    for (size_t i = 0; i < AllSlots.size(); i++) {
        engine::GameObject* slot = AllSlots[i].Get();
        if (!slot) continue;
        bool open = static_cast<int>(i) < unlocked;
        slot->SetActive(open);
        if (open) AvailableSlots.push_back(AllSlots[i]);
    }
    float foot = AddKickStyleButton ? AddKickStyleButton->transform().localPosition.y : 0.0f;
    for (size_t k = 1; k <= AvailableSlots.size(); k++) {
        engine::GameObject* slot = AvailableSlots[k - 1].Get();
        if (!slot) continue;
        // k starts at 1 to leave the add button its own place: with a foot of -300, the first two
        // slots go to -170 and -40.
        engine::Vector3 to{0, static_cast<float>(k) * kSlotSpacing + foot, 0};
        engine::Tween::MoveLocal(*slot, to, 0.4f).SetEase(engine::Ease::Spring);
    }
}

void StyleSlotControl::CheckActiveKickStyle() {
    PatternManager* patterns = PatternManager::Instance();
    if (!patterns) return;
    if (slotImages_.size() != AvailableSlots.size()) slotImages_.resize(AvailableSlots.size());
    for (size_t i = 0; i < AvailableSlots.size(); i++) {
        engine::GameObject* slot = AvailableSlots[i].Get();
        if (!slot) continue;
        engine::Ref<engine::Image>& kept = slotImages_[i];
        // Looks the image up again only when another slot has taken this position.
        if (kept.Id() != slot->Id()) kept = slot->GetComponent<engine::Image>();
        engine::Image* image = kept.Get();
        if (!image) continue;
        // The position in AvailableSlots stands for the style number, which holds while AllSlots
        // has no empty entry before it.
        image->color = static_cast<int>(i) == patterns->RandomAnimType ? engine::Color::Green() : engine::Color::White();
    }
}

void StyleSlotControl::SetAnimTypeButton(int index) {
    PatternManager* patterns = PatternManager::Instance();
    if (!patterns || index == patterns->RandomAnimType) return;
    // Must be set before the broadcast, so that handlers reading it already find the new style.
    patterns->RandomAnimType = index;
    EventManager::Broadcast(GameEvent::OnReorganizePattern);
    if (manager) {
        manager->RandomRefereeSound();
        manager->ManParticleSpawn();
    }
    // Choosing another style ends the kick-style tutorial hint.
    PlayerPrefsPro::SetInt("TutHand4Done", 1);
    PlayerPrefsPro::Save();
}

void StyleSlotControl::BindSlotButtons() {
    if (slotsBound_) return;
    // A second pass would add a second listener to each button. Locked slots are bound too, so a
    // later unlock needs only the layout.
    slotsBound_ = true;
    for (size_t i = 0; i < AllSlots.size(); i++) {
        auto* button = AllSlots[i] ? AllSlots[i]->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        int index = static_cast<int>(i);
        button->AddListener(engine::WeakCallback(this, &StyleSlotControl::SetAnimTypeButton, index));
    }
}

void StyleSlotControl::OnSetNewPattern() { Invoke(&StyleSlotControl::CheckActiveKickStyle, kReadDelay); }
void StyleSlotControl::OnPatternBegin() { Invoke(&StyleSlotControl::CheckActiveKickStyle, kReadDelay); }

}  // namespace Tamber
