/*
 * Advances the meter image by frame time and copies its value into the game record, from which
 * Start restores it. The image holds the working value; the record follows it on each Fill, while
 * the bonus event zeroes only the record. Button, animator, decoration and hint all follow from
 * whether the meter is full.
 */
#include "game/bonus/Bonus.h"

#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

void Bonus::OnEnable() { EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &Bonus::OnBonus)); }

void Bonus::Start() {
    anim = gameObject().GetComponent<engine::Animator>();
    GameManager* manager = GameManager::Instance();
    if (FillImage && manager && manager->data) FillImage->fillAmount = manager->data->BonusFillAmount;
}

void Bonus::OnDisable() { EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &Bonus::OnBonus)); }

void Bonus::OnBonus() {
    GameManager* manager = GameManager::Instance();
    if (manager && manager->data) manager->data->BonusFillAmount = 0;
}

void Bonus::Fill() {
    static const std::string kBonusOpened = "BonusOpened";
    bool opened = PlayerPrefsPro::GetInt(kBonusOpened) == 1;
    // The shorter first-time duration applies until BonusOpened is 1: by default 1 / 666.67 is
    // about 0.0015 per second, against 0.001 afterwards. Both durations must be above zero.
    fillRate = 1 / (opened ? normalFillTimeInSeconds : firstTimeFillTimeInSeconds);
    if (!FillImage) return;
    float& fill = FillImage->fillAmount;
    if (fill < 1) {
        fill += runtime().time.deltaTime * fillRate;
        // Capped at exactly 1, so the record never receives more than a full meter.
        if (fill > 1) fill = 1;
    }
    // The scene's controller, asked for again only once the one kept is gone.
    GameManager* manager = manager_.Get();
    if (!manager) manager_ = manager = GameManager::Instance();
    if (manager && manager->data) manager->data->BonusFillAmount = fill;

    bool full = fill >= 1;
    // The button is the object's own for its whole life.
    engine::Button* button = button_.Get();
    if (!button) button_ = button = gameObject().GetComponent<engine::Button>();
    if (button) button->interactable = full;
    if (engine::GameObject* decoration = animationImage.Get()) decoration->SetActive(full);
    if (anim) anim->SetEnabled(full);
    if (engine::GameObject* hint = TutorialClick.Get()) hint->SetActive(full && !opened);
}

}  // namespace Tamber
