#include "game/interface/UIManager.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/WeakCallback.h"
#include "game/bonus/Bonus.h"
#include "game/state/EventManager.h"
#include "game/settings/Haptics.h"
#include "game/roster/JuggleController.h"
#include "game/interface/RewardedAds.h"
#include "game/bonus/Timer.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {

// Enough suffixes for every 64-bit amount (the largest is about 9.2 Qi).
constexpr const char* kSuffixes[] = {"", "k", "M", "B", "T", "Qa", "Qi"};
constexpr int kSuffixCount = static_cast<int>(sizeof kSuffixes / sizeof kSuffixes[0]);

constexpr float kNoPrice = std::numeric_limits<float>::infinity();

/// Room for WriteFixedPoint's text: a sign, 19 whole digits, the point and 18 decimals.
constexpr size_t kFixedPointRoom = 40;

/// Writes `value` with exactly `decimals` (0 to 18) digits after a '.', rounded half away from
/// zero, at `out`, and returns the end. Built from integers so the text never follows the device's
/// number format; into a buffer, as the labels are rewritten many times a second.
char* WriteFixedPoint(char* out, double value, int decimals) {
    static constexpr double kScales[] = {1, 10, 100, 1000};  // exactly std::pow(10, decimals)
    double scale = decimals >= 0 && decimals < 4 ? kScales[decimals] : std::pow(10.0, decimals);
    double scaled = std::round(std::fabs(value) * scale);
    if (!(scaled < 9.0e18)) scaled = 9.0e18;  // keeps the conversion defined
    auto units = static_cast<int64_t>(scaled);
    auto unit = static_cast<int64_t>(scale);
    if (value < 0 && units != 0) *out++ = '-';
    out = std::to_chars(out, out + 20, units / unit).ptr;
    *out++ = '.';
    char fraction[20];
    char* fractionEnd = std::to_chars(fraction, fraction + sizeof fraction, units % unit).ptr;
    for (auto digits = fractionEnd - fraction; digits < decimals; digits++) *out++ = '0';
    return std::copy(fraction, fractionEnd, out);
}

std::string FixedPoint(double value, int decimals) {
    char text[kFixedPointRoom];
    return std::string(text, WriteFixedPoint(text, value, decimals));
}

/// The price at `index`, clamped into the list.
float PriceAt(const std::vector<float>& list, int32_t index) {
    if (list.empty()) return kNoPrice;
    return list[static_cast<size_t>(std::clamp<int32_t>(index, 0, static_cast<int32_t>(list.size()) - 1))];
}

/// The whole part of a float amount, truncated toward zero, saturated at the 64-bit limits.
int64_t WholeAmount(float amount) {
    if (std::isnan(amount)) return 0;
    if (amount >= 9.2e18f) return std::numeric_limits<int64_t>::max();
    if (amount <= -9.2e18f) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(amount);
}

/// A price as its label shows it: the whole amount, or none when nothing is for sale ("MAX").
std::optional<int64_t> PriceAmount(float price) {
    if (!std::isfinite(price)) return std::nullopt;
    return WholeAmount(price);
}

void SetKey(const char* key) {
    PlayerPrefsPro::SetInt(key, 1);
    PlayerPrefsPro::Save();
}

void PlayAddPop() { EventManager::Broadcast(GameEvent::OnPlaySound, EventArg(std::string("AddPop"))); }

/// Increases `index` unless it already stands on the last entry of a list of `length`.
void StepIndex(int32_t& index, size_t length) {
    if (index < static_cast<int32_t>(length) - 1) index++;
}

void SetShown(const engine::Ref<engine::GameObject>& obj, bool shown) {
    if (obj) obj->SetActive(shown);
}

void SetScaleShown(const engine::Ref<engine::GameObject>& obj, bool shown) {
    if (obj) obj->transform().SetLocalScale(shown ? engine::Vector3::One() : engine::Vector3{0, 0, 0});
}

void SetInteractable(const engine::Ref<engine::Button>& button, bool interactable) {
    if (button) button->interactable = interactable;
}

void SetLabel(const engine::Ref<engine::Text>& label, std::string text) {
    if (label) label->text = std::move(text);
}

void Bind(engine::Button* button, UIManager* ui, void (UIManager::*handler)()) {
    if (!button) return;
    button->AddListener(engine::WeakCallback(ui, handler));
}

engine::Button* ButtonOf(const engine::Ref<engine::GameObject>& obj) {
    return obj ? obj->GetComponent<engine::Button>() : nullptr;
}

}  // namespace

// --- creation ---------------------------------------------------------------------------------

void UIManager::Awake() {
    manager = runtime().FindObjectOfType<GameManager>();
    data = GameManager::DataOf(manager);
    BindButtons();
    InvokeRepeating(&UIManager::TextUpdate, 0.05f, 0.05f);
    InvokeRepeating(&UIManager::ButtonActivePassiveCheck, 0.05f, 0.05f);
    InvokeRepeating(&UIManager::RwButtonCheck, 0.05f, 0.05f);
    InvokeRepeating(&UIManager::TutorialCheck, 0.05f, 0.05f);
    InvokeRepeating(&UIManager::EarnPerSecTextUpdate, 0.5f, 0.5f);
    InvokeRepeating(&UIManager::StyleSlotCheck, 0.0f, 0.2f);
}

void UIManager::OnEnable() {
    EventManager::AddHandler(GameEvent::OnBonus, Handler0(this, &UIManager::OnBonus));
    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(this, &UIManager::OnBonusExit));
}

void UIManager::Update() {
    float dt = runtime().time.deltaTime;
    UpdateSpeedMeter(dt);
    UpdateTapHint(dt);
}

void UIManager::BindButtons() {
    Bind(ButtonAddJuggle.Get(), this, &UIManager::AddJugglerButton);
    Bind(ButtonMerge.Get(), this, &UIManager::MergeButton);
    Bind(ButtonAddKickStyle.Get(), this, &UIManager::AddKickStyle);
    Bind(ButtonIncome.Get(), this, &UIManager::IncomeButton);
    Bind(ButtonOf(RWAddJuggleButton), this, &UIManager::RWAddJuggle);
    Bind(ButtonOf(RWMergeButton), this, &UIManager::RWMerge);
    Bind(ButtonOf(RWIncomeButton), this, &UIManager::RWIncome);
    Bind(ButBonus.Get(), this, &UIManager::ButtonBonus);
    Bind(ButtonOf(ShopButton), this, &UIManager::ShopOpen);
    Bind(SettingsButton.Get(), this, &UIManager::Settings);
}

// --- every frame ------------------------------------------------------------------------------

void UIManager::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(this, &UIManager::OnBonus));
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(this, &UIManager::OnBonusExit));
}

void UIManager::UpdateSpeedMeter(float dt) {
    if (!data) return;
    // The tap boost decays at a third per second: a full 1.7 is back at 1.0 in 2.1 s.
    data->BallSpeed(data->BallSpeed() - dt / 3);
    if (!SpeedSlider) return;
    float target = std::clamp((data->BallSpeed() - 1.0f) / (1.7f - 1.0f), 0.0f, 1.0f);
    float& fill = SpeedSlider->fillAmount;
    fill = fill + (target - fill) * std::clamp(dt * 20, 0.0f, 1.0f);
}

void UIManager::UpdateTapHint(float dt) {
    if (TapCooldown > 0) {
        TapCooldown -= dt;
        SetShown(TapHand, false);
    }
    if (TapCooldown <= 0) SetShown(TapHand, true);
}

// --- periodic checks --------------------------------------------------------------------------

void UIManager::TextUpdate() {
    if (!data) return;
    ShowAmount(TotalMoneyText, shownMoney_, WholeAmount(data->TotalMoney()), MoneyText);
    ShowAmount(MergeText, shownMergePrice_, PriceAmount(MergePrice()), PriceText);
    ShowAmount(IncomeText, shownIncomePrice_, PriceAmount(IncomePrice()), PriceText);
    ShowAmount(AddJuggleText, shownAddJugglePrice_,
               JuggleCount() >= kMaxJuggles ? std::nullopt : PriceAmount(AddJugglePrice()), PriceText);
    ShowAmount(AddKickStyleText, shownKickStylePrice_,
               data->StyleIndex() >= kMaxStyleIndex ? std::nullopt : PriceAmount(KickStylePrice()),
               PriceText);
}

void UIManager::ButtonActivePassiveCheck() {
    if (!data) return;
    SetInteractable(ButtonAddJuggle, CanAddJuggle());
    SetInteractable(ButtonMerge, CanMerge());
    SetInteractable(ButtonAddKickStyle, CanAddKickStyle());
    SetInteractable(ButtonIncome, CanBuyIncome());
    static const std::string kShopAvailable = "ShopAvailable";
    static const std::string kSkyscraperAvailable = "SkyscraperAvailable";
    SetScaleShown(ShopButton, PlayerPrefsPro::GetInt(kShopAvailable) == 1);
    SetScaleShown(SkyscraperImage, PlayerPrefsPro::GetInt(kSkyscraperAvailable) == 1);
}

void UIManager::RwButtonCheck() {
    if (!data || !manager) return;
    bool tutorialDone = MergeTutorialDone();
    bool mergePossible = manager->_canMerge && manager->_isAvailableToMerge;
    SetShown(RWAddJuggleButton, Money() < AddJugglePrice() && JuggleCount() < kMaxJuggles && tutorialDone);
    SetShown(RWIncomeButton, Money() < IncomePrice() && tutorialDone);
    SetShown(RWMergeButton, Money() < MergePrice() && mergePossible && tutorialDone);
    // Hidden, not only greyed, while no merge is possible.
    if (ButtonMerge) ButtonMerge->gameObject().SetActive(mergePossible);
}

void UIManager::EarnPerSecTextUpdate() {
    if (!manager) return;
    float sum = 0;
    for (const auto& juggle : manager->AllJuggles)
        if (juggle)
            if (auto* controller = juggle->GetComponent<JuggleController>()) sum += controller->EarnAmount;
    float fill = SpeedSlider ? SpeedSlider->fillAmount : 0.0f;
    SetLabel(EarnPerSecText, FixedPoint(sum * (fill + 1), 2) + "/s");
}

void UIManager::StyleSlotCheck() {
    static const std::string kPatternBegin = "PatternBegin";
    SetShown(StyleSlot, PlayerPrefsPro::GetInt(kPatternBegin) == 1);
}

void UIManager::TutorialCheck() {
    if (!data || !manager) return;
    bool slotShown = StyleSlot && StyleSlot->activeInHierarchy();
    static const std::string kHand1Done = "TutHand1Done";
    static const std::string kHand2Done = "TutHand2Done";
    static const std::string kHand3Done = "TutHand3Done";
    static const std::string kHand4Done = "TutHand4Done";
    auto due = [](const std::string& key, bool condition) {
        return PlayerPrefsPro::GetInt(key) == 0 && condition;
    };
    SetShown(TutHandAddJuggle, due(kHand1Done, Money() >= AddJugglePrice()));
    // The merge cooldown is not consulted: the hand keeps pointing through a running merge.
    SetShown(TutHandMerge, due(kHand2Done, manager->_canMerge && Money() >= MergePrice()));
    SetShown(TutHandAddStyle, due(kHand3Done, slotShown && Money() >= KickStylePrice()));
    SetShown(TutHandHeadKick, due(kHand4Done, slotShown));
}

// --- purchases with money ---------------------------------------------------------------------

void UIManager::AddJugglerButton() {
    if (!CanAddJuggle()) return;
    Pay(AddJugglePrice());
    GrantJuggle();
}

void UIManager::MergeButton() {
    if (!CanMerge()) return;
    Pay(MergePrice());
    GrantMerge();
}

void UIManager::AddKickStyle() {
    if (!CanAddKickStyle()) return;
    Pay(KickStylePrice());
    data->StyleIndex(data->StyleIndex() + 1);
    data->AddKickStyleIndex++;
    EventManager::Broadcast(GameEvent::OnAddKickStyle);
    PlayAddPop();
    Haptics::Pop();
    SetKey("TutHand3Done");
}

void UIManager::IncomeButton() {
    if (!CanBuyIncome()) return;
    Pay(IncomePrice());
    GrantIncome();
}

// --- purchases through a rewarded ad ----------------------------------------------------------

void UIManager::RWAddJuggle() {
    RewardedAds::Request("juggle_rw", engine::WeakCallback(this, &UIManager::GrantJuggle));
}

void UIManager::RWMerge() {
    RewardedAds::Request("merge_rw", engine::WeakCallback(this, &UIManager::GrantMerge));
}

void UIManager::RWIncome() {
    RewardedAds::Request("income_rw", engine::WeakCallback(this, &UIManager::GrantIncome));
}

void UIManager::GrantJuggle() {
    if (!data) return;
    EventManager::Broadcast(GameEvent::OnAddJuggle);
    PlayAddPop();
    if (data->floors.size() > kPriceFloor) {
        Floors& floor = data->floors[kPriceFloor];
        StepIndex(floor.AddJuggleIndex, floor.CostAddJuggle.size());
    }
    SetKey("TutHand1Done");
    data->AddedJuggleCounter++;
}

void UIManager::GrantMerge() {
    if (!data) return;
    if (manager) manager->_isAvailableToMerge = false;
    EventManager::Broadcast(GameEvent::OnMergeJuggle);
    PlayAddPop();
    StepIndex(data->MergeIndex, data->CostMerge.size());
    Haptics::Pop();
    SetKey("TutHand2Done");
}

void UIManager::GrantIncome() {
    if (!data) return;
    StepIndex(data->IncomeIndex, data->CostIncome.size());
    PlayAddPop();
    Haptics::Pop();
}

// --- floors, shop, bonus, settings ------------------------------------------------------------

void UIManager::FloorUpButton() {
    if (!data || !manager) return;
    // Also refused while a merge runs or above the floors owned: the arrow greys out then, and a
    // click that arrives before it does must not start a move.
    bool ready = manager->_isFloorReady && manager->_isAvailableToMerge;
    if (data->FloorCount >= kTopFloor || data->FloorCount >= data->FloorIndex || !ready) return;
    data->FloorCount++;
    manager->SpawnPointUpdate();
    EventManager::Broadcast(GameEvent::OnFloorUp);
    SetKey("SkyscraperAvailable");
    Haptics::Pop();
}

void UIManager::FloorDownButton() {
    if (!data || !manager) return;
    bool ready = manager->_isFloorReady && manager->_isAvailableToMerge;
    if (data->FloorCount < 2 || !ready) return;
    data->FloorCount--;
    manager->SpawnPointUpdate();
    EventManager::Broadcast(GameEvent::OnFloorDown);
    Haptics::Pop();
}

void UIManager::ShopOpen() {
    SetKey("ShopButtonClicked");
    SetScaleShown(Shop, true);
    PlayAddPop();
}

void UIManager::ButtonBonus() {
    // One bonus at a time, whatever clicks are still on their way.
    if (manager && manager->gameStateEnum == GameState::BonusState) return;
    SetKey("BonusOpened");
    EventManager::Broadcast(GameEvent::OnBonus);
    SetJugglePropertiesAll();
}

void UIManager::Settings() {
    // Built unparented, then attached before its components wake, so it keeps the template's
    // local layout inside the panel rather than a world position.
    runtime().BeginBuild();
    engine::GameObject& panel =
        runtime().Instantiate("SettingsPanel", engine::Vector3{0, 0, 0}, engine::Quaternion::Identity());
    panel.SetParent(&gameObject());
    runtime().EndBuild();
}

void UIManager::OnBonus() {
    SetBonusMeterFill(0);
    SetScaleShown(Main, false);
    if (ButBonus) ButBonus->gameObject().SetActive(false);
    SetShown(BonusTimer, true);
    StartBonusCountdown();
}

void UIManager::OnBonusExit() {
    SetScaleShown(Main, true);
    if (ButBonus) ButBonus->gameObject().SetActive(true);
    SetBonusMeterFill(0);
    // The meter makes the button pressable again only when it next runs, a frame later: a press
    // landing in between would start another bonus on an empty meter.
    if (ButBonus) ButBonus->interactable = false;
    SetShown(BonusTimer, false);
}

// --- money text -------------------------------------------------------------------------------

std::string UIManager::prettyCurrency(int64_t cash) {
    // Every amount of at most 999, negatives included, is written out in plain digits.
    if (cash <= 999) return std::to_string(cash);
    // The exponent counts whole thousands before rounding, so 999,999 reads "1000.0k".
    auto magnitude = static_cast<double>(cash);
    int e = 0;
    for (double rest = magnitude; rest >= 1000 && e < kSuffixCount - 1; rest /= 1000) e++;
    // Exactly std::pow(1000, e): each power of a thousand up to 1e18 is a double.
    static constexpr double kThousands[] = {1, 1e3, 1e6, 1e9, 1e12, 1e15, 1e18};
    static_assert(sizeof kThousands / sizeof kThousands[0] == kSuffixCount);
    double v = magnitude / kThousands[e];
    char text[kFixedPointRoom + 2];
    char* end = WriteFixedPoint(text, v, 1);
    for (const char* suffix = kSuffixes[e]; *suffix; suffix++) *end++ = *suffix;
    return std::string(text, end);
}

std::string UIManager::PriceText(std::optional<int64_t> amount) {
    return amount ? "$" + prettyCurrency(*amount) : "MAX";
}

std::string UIManager::MoneyText(std::optional<int64_t> amount) { return prettyCurrency(amount.value_or(0)); }

// --- prices and conditions --------------------------------------------------------------------

float UIManager::AddJugglePrice() const {
    if (!data || data->floors.size() <= kPriceFloor) return kNoPrice;
    const Floors& floor = data->floors[kPriceFloor];
    return PriceAt(floor.CostAddJuggle, floor.AddJuggleIndex);
}

float UIManager::MergePrice() const { return data ? PriceAt(data->CostMerge, data->MergeIndex) : kNoPrice; }

float UIManager::KickStylePrice() const {
    return data ? PriceAt(data->CostAddKickStyle, data->AddKickStyleIndex) : kNoPrice;
}

float UIManager::IncomePrice() const { return data ? PriceAt(data->CostIncome, data->IncomeIndex) : kNoPrice; }

size_t UIManager::JuggleCount() const { return manager ? manager->AllJuggles.size() : 0; }

float UIManager::Money() const { return data ? data->TotalMoney() : 0.0f; }

bool UIManager::CanAddJuggle() const {
    return data && JuggleCount() < kMaxJuggles && Money() >= AddJugglePrice();
}

bool UIManager::CanMerge() const {
    return data && manager && manager->_canMerge && manager->_isAvailableToMerge && Money() >= MergePrice();
}

bool UIManager::CanAddKickStyle() const {
    // The kick-style index has no bound of its own: past its list there is nothing to sell.
    return data && data->StyleIndex() < kMaxStyleIndex && data->AddKickStyleIndex >= 0 &&
           static_cast<size_t>(data->AddKickStyleIndex) < data->CostAddKickStyle.size() &&
           Money() >= KickStylePrice();
}

bool UIManager::CanBuyIncome() const { return data && Money() >= IncomePrice(); }

bool UIManager::MergeTutorialDone() const {
    static const std::string kTutHand2Done = "TutHand2Done";
    return PlayerPrefsPro::GetInt(kTutHand2Done) == 1;
}

void UIManager::Pay(float price) { data->TotalMoney(data->TotalMoney() - price); }

void UIManager::SetJugglePropertiesAll() {
    if (!manager) return;
    auto juggles = manager->AllJuggles;
    for (auto& juggle : juggles)
        if (juggle)
            if (auto* controller = juggle->GetComponent<JuggleController>()) controller->SetJuggleProperties();
}

void UIManager::ShowAmount(const engine::Ref<engine::Text>& label, ShownAmount& shown,
                           std::optional<int64_t> amount, std::string (*text)(std::optional<int64_t>)) {
    engine::Text* written = label.Get();
    if (!written) return;
    // By id: the label shown before may be gone, and the ids of two objects never match.
    if (shown.on.Id() == label.Id() && shown.amount == amount && written->text == shown.text) {
        assert(shown.text == text(amount));
        return;
    }
    shown = {label, amount, text(amount)};
    written->text = shown.text;
}

// The two links to the bonus meter and its countdown.
void UIManager::SetBonusMeterFill(float fill) {
    if (!ButBonus) return;
    if (auto* bonus = ButBonus->gameObject().GetComponent<Bonus>())
        if (bonus->FillImage) bonus->FillImage->fillAmount = fill;
}

void UIManager::StartBonusCountdown() {
    if (!BonusTimer) return;
    if (auto* timer = BonusTimer->GetComponent<Timer>()) timer->StartRoutine(timer->Cooldown());
}

}  // namespace Tamber
