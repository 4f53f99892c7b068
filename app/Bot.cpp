#include "app/Bot.h"

#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "engine/Ui.h"
#include "platform/standin/StandInAdMediation.h"

namespace app {

namespace {

using Type = engine::InputEvent::Type;

/// The bot's random stream differs from the game's, which takes the same --seed.
constexpr uint64_t kSeedSalt = 0x9E3779B97F4A7C15ull;

constexpr const char* kSuffixes[] = {"", "k", "M", "B", "T", "Qa", "Qi"};

// The screen the bot imagines, portrait, origin bottom left; the play area fills its middle.
constexpr float kScreenWidth = 1080;
constexpr float kScreenHeight = 1920;

// A tap is a press held as briefly as a finger does; a swipe drags sideways for about half a
// second, longer than the play area's drag delay, so it turns the camera.
constexpr double kTapHoldMin = 0.06, kTapHoldMax = 0.1;
constexpr int kSwipeSteps = 10;
constexpr double kSwipeStep = 0.06;

}  // namespace

// --- what a player sees -----------------------------------------------------------------------

const engine::GameObject* PlayerView::Widget(std::string_view widget) const {
    const engine::GameObject* obj = runtime_.Find(widget);
    if (!obj || obj->IsDestroyed() || !obj->activeInHierarchy()) return nullptr;
    for (const engine::GameObject* o = obj; o; o = o->parent()) {
        engine::Vector3 s = o->transform().localScale;
        if (s.x == 0 || s.y == 0 || s.z == 0) return nullptr;
    }
    return obj;
}

bool PlayerView::Shown(std::string_view widget) const { return Widget(widget) != nullptr; }

bool PlayerView::Clickable(std::string_view widget) const {
    const engine::GameObject* obj = Widget(widget);
    const engine::Button* button = obj ? obj->GetComponent<engine::Button>() : nullptr;
    return button && button->interactable && button->isActiveAndEnabled();
}

std::optional<std::string> PlayerView::Label(std::string_view widget) const {
    const engine::GameObject* obj = Widget(widget);
    const engine::Text* text = obj ? obj->GetComponent<engine::Text>() : nullptr;
    if (!text) return std::nullopt;
    return text->text;
}

std::optional<float> PlayerView::Fill(std::string_view widget) const {
    const engine::GameObject* obj = Widget(widget);
    const engine::Image* image = obj ? obj->GetComponent<engine::Image>() : nullptr;
    if (!image) return std::nullopt;
    return image->fillAmount;
}

std::optional<engine::Color> PlayerView::Tint(std::string_view widget) const {
    const engine::GameObject* obj = Widget(widget);
    const engine::Image* image = obj ? obj->GetComponent<engine::Image>() : nullptr;
    if (!image) return std::nullopt;
    return image->color;
}

std::optional<double> PlayerView::Money(std::string_view widget) const {
    std::optional<std::string> label = Label(widget);
    return label ? ParseMoney(*label) : std::nullopt;
}

bool PlayerView::AdCovers() const {
    // The network's overlay is not an object of the scene: the simulated network tells what it
    // shows. Asked every frame: its class is final, so comparing the type is the whole cast, and
    // whether an ad shows is read without copying what it shows.
    const platform::AdMediation* service = runtime_.Service<platform::AdMediation>();
    if (!service || typeid(*service) != typeid(platform::StandInAdMediation)) return false;
    return static_cast<const platform::StandInAdMediation*>(service)->IsShowing();
}

std::optional<double> PlayerView::ParseMoney(std::string_view label) {
    if (!label.empty() && label.front() == '$') label.remove_prefix(1);
    bool negative = !label.empty() && label.front() == '-';
    if (negative) label.remove_prefix(1);
    // Digits with at most one point; strtod alone would also take "inf", "1e5" or hex.
    size_t end = 0;
    int digits = 0, points = 0;
    for (; end < label.size(); end++) {
        char c = label[end];
        if (c >= '0' && c <= '9') digits++;
        else if (c == '.' && points == 0) points++;
        else break;
    }
    if (digits == 0) return std::nullopt;
    std::string_view suffix = label.substr(end);
    double scale = 1;
    for (const char* known : kSuffixes) {
        if (suffix == known) {
            std::string number(label.substr(0, end));
            double value = std::strtod(number.c_str(), nullptr) * scale;
            return negative ? -value : value;
        }
        scale *= 1000;
    }
    return std::nullopt;
}

// --- the bot's hands --------------------------------------------------------------------------

Bot::Bot(uint64_t seed) : random_(seed ^ kSeedSalt) {}

void Bot::Act(engine::Runtime& runtime) {
    double now = runtime.time.time;
    // A full-screen ad covers every widget and the play area: a player can only wait for it to
    // close. A touch already under way still ends.
    if (!PlayerView(runtime).AdCovers()) Play(runtime, now);
    while (!touch_.empty() && touch_.front().at <= now) {
        Queue(runtime, std::move(touch_.front().event));
        touch_.pop_front();
    }
}

double Bot::LeaveAfterFrame(engine::Runtime& runtime) {
    double away = std::exchange(away_, 0.0);
    if (away <= 0) return 0;
    runtime.QueuePause(true);
    runtime.QueuePause(false);
    return away;
}

void Bot::Click(engine::Runtime& runtime, const std::string& widget) {
    clicks_[widget]++;
    Queue(runtime, engine::InputEvent{Type::Click, widget, {}, {}});
}

void Bot::Tap(double now) {
    if (Touching()) return;
    engine::Vector2 at = PlayAreaPoint();
    touch_.push_back({now, PointerEvent(Type::PointerDown, at)});
    touch_.push_back({now + Between(kTapHoldMin, kTapHoldMax), PointerEvent(Type::PointerUp, at)});
    taps_++;
}

void Bot::Swipe(double now) {
    if (Touching()) return;
    engine::Vector2 at = PlayAreaPoint();
    float step = static_cast<float>(Between(20, 40)) * (random_.Value() < 0.5f ? -1.0f : 1.0f);
    touch_.push_back({now, PointerEvent(Type::PointerDown, at)});
    for (int i = 1; i <= kSwipeSteps; i++) {
        at.x += step;
        touch_.push_back({now + i * kSwipeStep, PointerEvent(Type::Drag, at, {step, 0})});
    }
    touch_.push_back({now + (kSwipeSteps + 1) * kSwipeStep, PointerEvent(Type::PointerUp, at)});
    drags_++;
}

void Bot::Queue(engine::Runtime& runtime, engine::InputEvent event) {
    if (onInput) onInput(event);
    runtime.QueueInput(std::move(event));
}

engine::Vector2 Bot::PlayAreaPoint() {
    return {static_cast<float>(Between(0.3, 0.7) * kScreenWidth), static_cast<float>(Between(0.35, 0.65) * kScreenHeight)};
}

engine::InputEvent Bot::PointerEvent(engine::InputEvent::Type type, engine::Vector2 at, engine::Vector2 delta) {
    engine::InputEvent event;
    event.type = type;
    event.target = "PlayArea";
    event.pointer = {at, delta};
    return event;
}

// --- the bots ---------------------------------------------------------------------------------

namespace {

/// Does nothing: the game left to itself, for comparisons.
class IdleBot : public Bot {
public:
    using Bot::Bot;

private:
    void Play(engine::Runtime&, double) override {}
};

/// Only taps the play area, about three times a second, keeping the speed meter up.
class TapperBot : public Bot {
public:
    using Bot::Bot;

protected:
    bool TapDue(double now) const { return now >= nextTap_; }
    void TapNow(const PlayerView& view, double now) {
        if (now < nextTap_ || !view.Shown("PlayArea")) return;
        Tap(now);
        nextTap_ = now + Between(0.25, 0.4);
    }

private:
    void Play(engine::Runtime& runtime, double now) override { TapNow(PlayerView(runtime), now); }

    double nextTap_ = 0;
};

/// Plays like a keen player: taps all the time, turns the camera now and then, and every
/// 0.3-0.5 s makes one choice on screen: play the bonus, buy the next floor and move up to it,
/// buy a ball skin it can afford, buy the cheapest upgrade it can afford, try another kick
/// style once in a while, or take a rewarded offer.
class GreedyBot : public TapperBot {
public:
    using TapperBot::TapperBot;

protected:
    /// Seconds between two rewarded offers taken, drawn uniformly; an offer is taken only when
    /// nothing else is to be done unless `offersFirst`.
    GreedyBot(uint64_t seed, double offerGapMin, double offerGapMax, bool offersFirst)
        : TapperBot(seed), offerGapMin_(offerGapMin), offerGapMax_(offerGapMax), offersFirst_(offersFirst) {}

    void Play(engine::Runtime& runtime, double now) override {
        // Most frames nothing falls due; the screen is looked at only when something may be done.
        if (now < nextChoice_ && now < nextSwipe_ && !TapDue(now)) return;
        PlayerView view(runtime);
        bool inShop = view.Shown("Shop");
        // The shop panel covers the play area.
        if (!inShop) {
            if (now >= nextSwipe_ && !Touching() && view.Shown("PlayArea")) {
                Swipe(now);
                nextSwipe_ = now + Between(40, 80);
            }
            TapNow(view, now);
        }
        if (now < nextChoice_) return;
        nextChoice_ = now + Between(0.3, 0.5);
        std::optional<std::string> choice = inShop ? ShopChoice(view, now) : MainChoice(view, now);
        if (choice) Click(runtime, *choice);
    }

private:
    struct Upgrade {
        const char* button;
        const char* label;
    };
    static constexpr Upgrade kUpgrades[] = {{"ButtonAddJuggle", "AddJuggleText"},
                                            {"ButtonMerge", "MergeText"},
                                            {"ButtonAddKickStyle", "AddKickStyleText"},
                                            {"ButtonIncome", "IncomeText"}};
    static constexpr const char* kSkins[] = {"Watermelon", "Tiger", "Smiley", "Whell"};
    static constexpr const char* kOffers[] = {"RWAddJuggleButton", "RWMergeButton", "RWIncomeButton"};
    static constexpr int kStyleSlots = 5;

    std::optional<std::string> MainChoice(const PlayerView& view, double now) {
        static const std::vector<std::string> offers(std::begin(kOffers), std::end(kOffers));
        if (offersFirst_)
            if (std::optional<std::string> offer = Offer(view, now, offers)) return offer;
        for (const char* widget : {"ButBonus", "BuyFloorButton", "FloorUp"})
            if (view.Clickable(widget)) return widget;
        if (view.Clickable("ShopButton") && WantsShop(view, now)) {
            boughtInShop_ = false;
            return "ShopButton";
        }
        if (std::optional<std::string> upgrade = CheapestUpgrade(view)) return upgrade;
        if (std::optional<std::string> slot = OtherStyle(view, now)) return slot;
        return Offer(view, now, offers);
    }

    /// Buys one skin per visit, the cheapest it can afford, then closes the shop.
    std::optional<std::string> ShopChoice(const PlayerView& view, double now) {
        std::optional<std::pair<double, std::string>> buy;
        cheapestSkin_.reset();
        allSkinsOwned_ = true;
        std::vector<std::string> offers;
        for (const char* skin : kSkins) {
            std::optional<double> price = view.Money(std::string("Text") + skin);
            if (!price) continue;  // owned or equipped
            allSkinsOwned_ = false;
            if (!cheapestSkin_ || *price < *cheapestSkin_) cheapestSkin_ = price;
            std::string button = std::string("Button") + skin;
            if (view.Clickable(button) && (!buy || *price < buy->first)) buy = {{*price, button}};
            offers.push_back(std::string("RW") + skin + "Button");
        }
        shopSeen_ = true;
        if (buy && !boughtInShop_) {
            boughtInShop_ = true;
            return buy->second;
        }
        if (std::optional<std::string> offer = Offer(view, now, offers)) return offer;
        // Back soon after a purchase (another may be affordable), later after a window-shop.
        shopAgainAt_ = now + (boughtInShop_ ? 5 : 30);
        return view.Clickable("ShopExitButton") ? std::optional<std::string>("ShopExitButton") : std::nullopt;
    }

    bool WantsShop(const PlayerView& view, double now) const {
        if (allSkinsOwned_ || now < shopAgainAt_) return false;
        if (!shopSeen_) return true;
        std::optional<double> money = view.Money("TotalMoneyText");
        return money && cheapestSkin_ && *money >= *cheapestSkin_;
    }

    /// The affordable upgrade with the lowest price label ("MAX" is not for sale).
    std::optional<std::string> CheapestUpgrade(const PlayerView& view) const {
        std::optional<std::pair<double, std::string>> best;
        for (const Upgrade& u : kUpgrades) {
            if (!view.Clickable(u.button)) continue;
            std::optional<double> price = view.Money(u.label);
            if (price && (!best || *price < best->first)) best = {{*price, u.button}};
        }
        if (!best) return std::nullopt;
        return best->second;
    }

    /// Now and then a kick style other than the one in use (its slot is tinted green).
    std::optional<std::string> OtherStyle(const PlayerView& view, double now) {
        if (now < nextStyle_ || !view.Shown("StyleSlot")) return std::nullopt;
        std::vector<std::string> slots;
        for (int i = 0; i < kStyleSlots; i++) {
            std::string slot = "StyleSlot" + std::to_string(i);
            std::optional<engine::Color> tint = view.Tint(slot);
            if (view.Clickable(slot) && tint && !(*tint == engine::Color::Green())) slots.push_back(slot);
        }
        if (slots.empty()) return std::nullopt;
        nextStyle_ = now + Between(45, 90);
        return slots[random().Range(0, static_cast<int>(slots.size()))];
    }

    /// A rewarded offer on screen, taken at most every half minute or so, as an ad would last,
    /// and never while an ad covers the screen: a player cannot reach the offer then.
    std::optional<std::string> Offer(const PlayerView& view, double now, const std::vector<std::string>& candidates) {
        if (now < nextOffer_ || view.AdCovers()) return std::nullopt;
        std::vector<std::string> shown;
        for (const std::string& offer : candidates)
            if (view.Clickable(offer)) shown.push_back(offer);
        if (shown.empty()) return std::nullopt;
        nextOffer_ = now + Between(offerGapMin_, offerGapMax_);
        return shown[random().Range(0, static_cast<int>(shown.size()))];
    }

    double offerGapMin_ = 30;
    double offerGapMax_ = 60;
    bool offersFirst_ = false;
    double nextChoice_ = 0.5;
    double nextSwipe_ = 20;
    double nextStyle_ = 0;
    double nextOffer_ = 0;
    double shopAgainAt_ = 0;
    bool shopSeen_ = false;       ///< the skin prices have been seen in the shop
    bool allSkinsOwned_ = false;
    bool boughtInShop_ = false;   ///< during this visit
    std::optional<double> cheapestSkin_;  ///< cheapest skin not owned, as last seen
};

/// Plays like the greedy player but takes every rewarded offer it is shown, first of all, as
/// soon as the last ad can have ended (a rewarded ad shows for about 15 s).
class AdWatcherBot : public GreedyBot {
public:
    explicit AdWatcherBot(uint64_t seed) : GreedyBot(seed, 16, 18, true) {}
};

/// Opens the game a few times a day and plays like the greedy player for a few minutes: about
/// six sessions of 3 to 8 minutes between 8:00 and 23:00, then the night. Away time is not
/// played: the host pauses the app and runs no frames.
class CasualBot : public GreedyBot {
public:
    explicit CasualBot(uint64_t seed) : GreedyBot(seed, 30, 60, false) { sessionEnd_ = Between(3, 8) * 60; }

private:
    static constexpr double kDayStart = 8 * 3600, kDayEnd = 23 * 3600, kDay = 24 * 3600;

    void Play(engine::Runtime& runtime, double now) override {
        GreedyBot::Play(runtime, now);
        if (now < sessionEnd_ || Touching()) return;
        // The day's clock: the first session starts at 8:00 and the away spans add to it.
        double clock = std::fmod(kDayStart + now + awaySoFar_, kDay);
        double away = Between(1.5, 3.5) * 3600;
        if (clock + away > kDayEnd) away = kDay - clock + kDayStart + Between(0, 1) * 3600;
        awaySoFar_ += away;
        sessionEnd_ = now + Between(3, 8) * 60;
        LeaveFor(away);
    }

    double sessionEnd_ = 0;  ///< game time at which this session ends
    double awaySoFar_ = 0;
};

}  // namespace

const std::vector<std::string>& Bot::Names() {
    static const std::vector<std::string> names{"greedy", "tapper", "idle", "adwatcher", "casual"};
    return names;
}

std::unique_ptr<Bot> Bot::Make(std::string_view name, uint64_t seed) {
    if (name == "greedy") return std::make_unique<GreedyBot>(seed);
    if (name == "tapper") return std::make_unique<TapperBot>(seed);
    if (name == "idle") return std::make_unique<IdleBot>(seed);
    if (name == "adwatcher") return std::make_unique<AdWatcherBot>(seed);
    if (name == "casual") return std::make_unique<CasualBot>(seed);
    return nullptr;
}

}  // namespace app
