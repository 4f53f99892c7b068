/*
 * Fills a lock a little with every money spawn while the teaser is active, and swaps it for the
 * money picture once full. Progress lives in the game record, not in the image, so Start can
 * restore the fill. A separate repeating check watches a saved flag and changes the labels once
 * the office has opened.
 */
#include "game/floors/NewOffice.h"

#include "engine/Tween.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
constexpr float kCheckPeriod = 0.1f;
constexpr float kActiveScale = 0.9f;

// Looked up at each use rather than kept; callers must handle null.
GameData* Record() {
    GameManager* manager = GameManager::Instance();
    return GameManager::DataOf(manager);
}

void SetShown(const engine::Ref<engine::Image>& image, bool shown) {
    if (image) image->gameObject().SetActive(shown);
}
}  // namespace

void NewOffice::OnEnable() {
    EventManager::AddHandler(GameEvent::OnSpawnMoney, Handler0(this, &NewOffice::OnSpawnMoney));
}

void NewOffice::Start() {
    PurchasedCheck();
    if (PlayerPrefsPro::GetInt("NewOfficeActive") == 1)
        engine::Tween::Scale(gameObject(), engine::Vector3::One() * kActiveScale, 0);
    if (GameData* data = Record(); data && LockImage) LockImage->fillAmount = data->LockFillAmount;
    InvokeRepeating(&NewOffice::PurchasedCheck, kCheckPeriod, kCheckPeriod);
}

void NewOffice::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnSpawnMoney, Handler0(this, &NewOffice::OnSpawnMoney));
}

void NewOffice::PurchasedCheck() {
    if (PlayerPrefsPro::GetInt("NewOfficeOpened") != 1) return;
    if (NextOfficeText) NextOfficeText->text = "Coming Soon";
    if (CostText) CostText->text.clear();
}

void NewOffice::OnSpawnMoney() {
    if (PlayerPrefsPro::GetInt("NewOfficeActive") == 1) {
        if (GameData* data = Record()) {
            // At 0.0001 a spawn, an empty lock takes about 10,000 spawns to fill.
            data->LockFillAmount += kLockStep;
            if (LockImage) LockImage->fillAmount = data->LockFillAmount;
        }
    }
    // Tested outside the active check, so a lock that Start restored as full is swapped at the
    // next spawn.
    if (LockImage && LockImage->fillAmount >= 1) {
        SetShown(LockImage, false);
        SetShown(LockPassiveImage, false);
        SetShown(MoneyImage, true);
    }
}

}  // namespace Tamber
