/*
 * Animates the pattern title in answer to pattern broadcasts. A new or first pattern schedules
 * CheckPatternName, which replaces any running animation with a routine for the current name; a
 * reorganization leaves the title alone. The routine slides the panel in, erases and types the
 * text, then slides the panel back.
 */
#include "game/patterns/PatternName.h"

#include "engine/Tween.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/patterns/PatternManager.h"

namespace Tamber {

namespace {
// The pattern manager changes its pattern in the same broadcast; reading it a little later
// does not depend on the order of the handlers.
constexpr float kReadDelay = 0.05f;
constexpr float kSlideSeconds = 1.5f;
}  // namespace

void PatternName::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void PatternName::OnEnable() {
    EventManager::AddHandler(GameEvent::OnSetNewPattern, Handler0(this, &PatternName::OnSetNewPattern));
    EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(this, &PatternName::OnPatternBegin));
    EventManager::AddHandler(GameEvent::OnReorganizePattern, Handler0(this, &PatternName::OnReorganizePattern));
}

void PatternName::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnSetNewPattern, Handler0(this, &PatternName::OnSetNewPattern));
    EventManager::RemoveHandler(GameEvent::OnPatternBegin, Handler0(this, &PatternName::OnPatternBegin));
    EventManager::RemoveHandler(GameEvent::OnReorganizePattern, Handler0(this, &PatternName::OnReorganizePattern));
}

void PatternName::OnSetNewPattern() { Invoke(&PatternName::CheckPatternName, kReadDelay); }
void PatternName::OnPatternBegin() { Invoke(&PatternName::CheckPatternName, kReadDelay); }

void PatternName::CheckPatternName() {
    // The older animation stops where it is; the tweens it started run to their end.
    if (title_) StopRoutine(title_);
    // With no pattern manager the old animation is still stopped, and no new one starts.
    PatternManager* patterns = PatternManager::Instance();
    if (!patterns) return;
    title_ = StartRoutine(UpdatePatternName(DisplayName(patterns->patternType)));
}

// The name is taken by value because the routine outlives the temporary string it is started with;
// a reference would dangle after the first wait.
engine::Routine PatternName::UpdatePatternName(std::string newName) {
    if (MidPos)
        engine::Tween::Move(gameObject(), MidPos->transform().position(), kSlideSeconds).SetEase(engine::Ease::OutExpo);
    // Shorter than the slide, so erasing begins while the panel is still moving.
    co_await engine::WaitForSeconds(1);
    // Erase from the text shown now, which may be a title cut short by a newer pattern.
    size_t shown = PatternText ? PatternText->text.size() : 0;
    // Counts from the full length down to 0 without letting the unsigned index wrap inside the
    // body: "Whip" gives 4, 3, 2, 1, 0.
    for (size_t n = shown + 1; n-- > 0;) {
        SetText(PatternText ? PatternText->text.substr(0, n) : std::string());
        co_await engine::WaitForSeconds(kLetterInterval);
    }
    // Starts from the empty text and ends with the whole name, so "Circle" takes seven steps of
    // kLetterInterval, about 0.28 seconds.
    for (size_t n = 0; n <= newName.size(); n++) {
        SetText(newName.substr(0, n));
        co_await engine::WaitForSeconds(kLetterInterval);
    }
    if (TopPos)
        engine::Tween::Move(gameObject(), TopPos->transform().position(), kSlideSeconds)
            .SetDelay(1)
            .SetEase(engine::Ease::OutExpo);
}

void PatternName::SetText(const std::string& text) {
    if (PatternText) PatternText->text = text;
}

const char* PatternName::DisplayName(PatternType pattern) {
    // There is no default case, so a pattern added to the enumeration needs its title here;
    // without one it gets the empty text, and the old title is erased with nothing typed after it.
    switch (pattern) {
        case PatternType::Harmony: return "Harmony";
        case PatternType::Circle: return "Circle";
        case PatternType::WaveCrash: return "Wave Crash";
        case PatternType::Daisy: return "Daisy";
        case PatternType::SideToSide: return "Side to Side";
        case PatternType::Whip: return "Whip";
        case PatternType::Spiral: return "Spiral";
        case PatternType::DoubleCircle: return "Double Circle";
        case PatternType::Hypnosis: return "Hypnosis";
    }
    return "";
}

}  // namespace Tamber
