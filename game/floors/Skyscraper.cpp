/*
 * Redraws the tower picture from the game record on a timer: the icons, two fill bars and the
 * roof. FloorIndex, the floors owned, drives all of them except the highlight, which follows
 * FloorCount, the floor shown. The icon pass is skipped when nobody is watching and nothing it
 * depends on has moved; the bars and the roof are set every time.
 */
#include "game/floors/Skyscraper.h"

#include "engine/Animator.h"
#include "game/floors/FloorManager.h"
#include "game/state/GameManager.h"

namespace Tamber {

namespace {
constexpr float kRefreshPeriod = 0.1f;
}  // namespace

void Skyscraper::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
}

void Skyscraper::Start() {
    SetSprites();
    InvokeRepeating(&Skyscraper::SetSprites, kRefreshPeriod, kRefreshPeriod);
}

void Skyscraper::SetSprites() {
    if (!data) return;
    // The logos and the highlight are only ever looked at: an unobserved game sets which icons show.
    bool looked = !runtime().unobserved;
    // While observed, the icons are set at every tick, since a change of FloorCount alone moves
    // the highlight and is not compared here.
    if (looked || !iconsSet_ || data->FloorIndex != iconsShownFor_ || CompanySort.size() != iconsShown_) {
        for (size_t i = 0; i < CompanySort.size(); i++) SetIcon(static_cast<int>(i), looked);
        iconsSet_ = true;
        iconsShownFor_ = data->FloorIndex;
        iconsShown_ = CompanySort.size();
    }
    const float floors = static_cast<float>(FloorManager::kTopFloor);
    if (auto* own = gameObject().GetComponent<engine::Image>())
        own->fillAmount = static_cast<float>(data->FloorIndex + 1) / floors;
    if (SkyScraperSlider) SkyScraperSlider->fillAmount = static_cast<float>(data->FloorIndex) / floors;
    if (TopPart) {
        // With 3 floors owned: 3 * 28.748 + 1 - 265.4 = -178.156.
        float y = static_cast<float>(data->FloorIndex) * kFloorStep;
        y = y + 1.0f;
        y = y - kRoofBase;
        TopPart->transform().SetLocalPosition({0, y, 0});
    }
}

void Skyscraper::SetIcon(int i, bool looked) {
    engine::GameObject* icon = CompanySort[static_cast<size_t>(i)].Get();
    if (!icon) return;
    if (looked) SetLogo(*icon, i);
    // With 3 floors owned, icons 0 to 3 show: three logos and one question mark.
    icon->SetActive(i <= data->FloorIndex);
    if (!looked) return;
    if (auto* animator = icon->GetComponent<engine::Animator>())
        animator->SetBool("Active", data->FloorCount == i + 1);
}

// An owned floor beyond the end of SpriteSort keeps the picture it had.
void Skyscraper::SetLogo(engine::GameObject& icon, int i) {
    engine::GameObject* picture = icon.GetChild(0);
    auto* image = picture ? picture->GetComponent<engine::Image>() : nullptr;
    if (!image) return;
    auto index = static_cast<size_t>(i);
    if (i >= data->FloorIndex)
        image->sprite = QuestionMartImage;
    else if (index < SpriteSort.size())
        image->sprite = SpriteSort[index];
}

}  // namespace Tamber
