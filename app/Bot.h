#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/RuntimeApi.h"

namespace app {

/// What a player sees of the game's widgets, read from the engine's UI components of the
/// objects named. A widget is addressed by name, as the scene names it.
class PlayerView {
public:
    explicit PlayerView(const engine::Runtime& runtime) : runtime_(runtime) {}

    /// On screen: active in the hierarchy, and neither it nor any ancestor is scaled to zero.
    bool Shown(std::string_view widget) const;
    /// Shown, and its button accepts a click.
    bool Clickable(std::string_view widget) const;
    /// The text of a shown label; nothing when the label is hidden or has no text component.
    std::optional<std::string> Label(std::string_view widget) const;
    /// The fill of a shown image (0..1).
    std::optional<float> Fill(std::string_view widget) const;
    /// The tint of a shown image.
    std::optional<engine::Color> Tint(std::string_view widget) const;
    /// The amount a shown money or price label reads, the "$" dropped; see ParseMoney.
    std::optional<double> Money(std::string_view widget) const;
    /// A full-screen ad (interstitial or rewarded) covers the game; its widgets lie under it.
    bool AdCovers() const;

    /// The inverse of the game's money text: "13", "$1.5k", "2.3M", "-4.0B" and the suffixes
    /// k, M, B, T, Qa, Qi. Nothing for any other text ("MAX", "Owned", "").
    static std::optional<double> ParseMoney(std::string_view label);

private:
    const engine::GameObject* Widget(std::string_view widget) const;

    const engine::Runtime& runtime_;
};

/// A scripted player of the headless program. It plays only through what a player has: it
/// reads the screen through PlayerView and acts by queueing the input a player would make,
/// clicks on widgets by name and taps and drags on the play area. It never calls game code.
/// The same seed and the same game give the same play.
class Bot {
public:
    /// `seed` drives the bot's own random choices (the game has its own random source).
    explicit Bot(uint64_t seed);
    virtual ~Bot() = default;

    /// The names `tamber run --bot` accepts, in the order the usage text lists them.
    static const std::vector<std::string>& Names();
    /// A new bot of that name, seeded; nullptr for a name not in Names().
    static std::unique_ptr<Bot> Make(std::string_view name, uint64_t seed);

    /// Plays one frame: looks at the screen and queues this frame's input. The host calls it
    /// before each Step.
    void Act(engine::Runtime& runtime);

    /// The host calls it after each Step. When the player has left the game, queues the app's
    /// pause and its resume, both heard next frame (the host runs no frames while the player
    /// is away), and returns the seconds away; 0 while the player plays on.
    double LeaveAfterFrame(engine::Runtime& runtime);

    /// Sees each event just before the bot queues it (checks in tests, reports).
    std::function<void(const engine::InputEvent&)> onInput;

    /// Clicks made so far, per widget name.
    const std::map<std::string, int>& Clicks() const { return clicks_; }
    int Taps() const { return taps_; }
    int Drags() const { return drags_; }

protected:
    /// This bot's own decisions of the frame; `now` is the game time.
    virtual void Play(engine::Runtime& runtime, double now) = 0;

    /// Queues a click on the widget.
    void Click(engine::Runtime& runtime, const std::string& widget);
    /// Starts a short tap on the play area, unless a touch is still under way.
    void Tap(double now);
    /// Starts a horizontal swipe on the play area, unless a touch is still under way.
    void Swipe(double now);
    bool Touching() const { return !touch_.empty(); }
    /// Leaves the game after this frame for `seconds` (see LeaveAfterFrame).
    void LeaveFor(double seconds) { away_ = seconds; }
    /// Uniform in [min, max], from the bot's own random source.
    double Between(double min, double max) { return min + (max - min) * random_.Value(); }
    engine::Random& random() { return random_; }

private:
    struct Planned {
        double at;               ///< game time the event is due
        engine::InputEvent event;
    };

    void Queue(engine::Runtime& runtime, engine::InputEvent event);
    engine::Vector2 PlayAreaPoint();
    engine::InputEvent PointerEvent(engine::InputEvent::Type type, engine::Vector2 at, engine::Vector2 delta = {});

    engine::Random random_;
    std::deque<Planned> touch_;  ///< the touch under way, one pointer event after another
    std::map<std::string, int> clicks_;
    int taps_ = 0;
    int drags_ = 0;
    double away_ = 0;
};

}  // namespace app
