/*
 * Simulates an ad mediation service: the client starts, answers loads and plays full-screen and
 * banner ads, with outcomes taken from an AdProfile instead of a real network. An ad object asks
 * the client for a verdict through AnswerLoad and passes it to its listener later, in a task
 * posted to the runtime. Loads are refused until a start has succeeded for their format. One
 * full-screen ad at a time occupies showing_, and its serial ties delayed clicks and closings to
 * that one show. The client shares ownership of its ads until DestroyAd, while ads reach the
 * client through a raw pointer guarded by a liveness token.
 */
#include "platform/standin/StandInAdMediation.h"

#include "platform/EventLog.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "engine/RuntimeApi.h"
#include "platform/Reachability.h"

namespace platform {

namespace {

// Stands in for an empty format list in Init, so a new ad format must be added here to be started
// by default.
const std::vector<AdFormat> ALL_FORMATS{AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::Banner};

// A user id longer than this, or of other characters, is ignored by the service.
constexpr size_t MAX_USER_ID_LENGTH = 64;

// Compares plain ASCII ranges, so the answer does not depend on the locale and a negative char is
// simply refused.
bool IsAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The emptiness test is needed because std::all_of is true for an empty range.
bool IsValidAdUnitId(const std::string& id) {
    return !id.empty() && std::all_of(id.begin(), id.end(),
                                      [](char c) { return IsAlphanumeric(c) || c == '_' || c == '-'; });
}

// Init only logs an id that fails this check; the start itself goes on.
bool IsValidUserId(const std::string& id) {
    return !id.empty() && id.size() <= MAX_USER_ID_LENGTH &&
           std::all_of(id.begin(), id.end(), IsAlphanumeric);
}

// The message the service sends with each of its error codes.
std::string Describe(int code) {
    // A profile may make loads or starts fail with a number not listed here, so unlisted codes
    // fall through to the generic text at the end.
    switch (code) {
        case AdErrorCode::InvalidAppKey:
            return "Invalid app key";
        case AdErrorCode::NoInternet:
            return "No internet connection";
        case AdErrorCode::NoFill:
            return "No fill";
        case AdErrorCode::LoadBeforeStart:
            return "Load called before the start succeeded";
        case AdErrorCode::InvalidAdUnitId:
            return "Invalid ad unit id";
        case AdErrorCode::LoadInProgress:
            return "A load is already in progress";
        case AdErrorCode::LoadWhileShowing:
            return "Load called while the ad is showing";
        case AdErrorCode::Capped:
        case 530:
            return "Placement capped";
        case AdErrorCode::ShowBeforeLoadOrExpired:
            return "Show called before the ad loaded or after it expired";
        case AdErrorCode::ShowWhileShowing:
            return "Show called while an ad is showing";
        default:
            break;
    }
    return "Simulated failure";
}

AdError ErrorOf(int code) { return {code, Describe(code)}; }

// The name the service reports for a show without a placement.
std::string PlacementOrDefault(AdFormat format, const std::string& placement) {
    if (!placement.empty()) return placement;
    // No default label: the banner case breaks out to the final return, so every path returns a
    // name.
    switch (format) {
        case AdFormat::Interstitial:
            return "DefaultInterstitial";
        case AdFormat::Rewarded:
            return "DefaultRewardedVideo";
        case AdFormat::Banner:
            break;
    }
    return "DefaultBanner";
}

// Builds the context that LogRejection puts in front of the error's own message and code.
std::string What(AdFormat format, const char* action, const std::string& adUnitId) {
    return std::string(AdFormatName(format)) + " " + action + " failed (ad unit \"" + adUnitId + "\")";
}

// Ads reach their client only while it exists: the host may drop the client before its ads.
StandInAdMediation* Live(StandInAdMediation* client, const std::weak_ptr<int>& alive) {
    // The pointer is not dereferenced here, so it may already dangle when it is passed in. Ask
    // again after each listener call instead of keeping the result, since a listener can destroy
    // the ad or drop the client.
    return alive.expired() ? nullptr : client;
}

}  // namespace

// One fixed reward for every rewarded ad, whatever its ad unit or placement; Finish hands it to
// the listener.
const Reward StandInAdMediation::REWARD{"Virtual Item", 1};

// --- full-screen ads ---------------------------------------------------------------------

template <class Base>
StandInFullScreenAd<Base>::StandInFullScreenAd(StandInAdMediation& client, std::string adUnitId,
                                               AdFormat format)
    : client_(&client), clientAlive_(client.Alive()), adUnitId_(std::move(adUnitId)), format_(format) {}

// The client decides the outcome at the moment of the call, and the posted task delivers it after
// the answer's delay. Early refusals travel the same way, so listeners are not called from inside
// LoadAd.
template <class Base>
void StandInFullScreenAd<Base>::LoadAd() {
    StandInAdMediation* client = Client();
    if (!client) return;
    StandInAdMediation::LoadAnswer answer =
        client->AnswerLoad(format_, adUnitId_, state_ == State::Loading, state_ == State::Showing);
    // Only a request that drew a fill enters Loading. An ad that was already loaded therefore
    // survives a request that drew a failure, but stops being ready while a filled one is on its
    // way.
    if (!answer.error) state_ = State::Loading;
    Later(answer.delaySeconds, [answer](StandInFullScreenAd& ad) mutable {
        // The fill travels the network too: a device that went offline meanwhile gets none.
        if (StandInAdMediation* live = ad.Client(); live && !answer.error && !live->IsOnline())
            answer.error = ErrorOf(AdErrorCode::NoInternet);
        if (answer.error) {
            // A rejected load leaves the load in progress or the ad on screen alone.
            if (ad.state_ == State::Loading && answer.error->code != AdErrorCode::LoadInProgress)
                ad.state_ = State::Empty;
            // Log before notifying: the listener may destroy the ad, after which Client() returns
            // null.
            if (StandInAdMediation* live = ad.Client())
                live->LogRejection(What(ad.format_, "load", ad.adUnitId_), *answer.error);
            return Notify(ad.listener_.OnAdLoadFailed, *answer.error);
        }
        ad.state_ = State::Loaded;
        ad.info_ = answer.info;
        // Expiry is measured from the arrival of the ad, not from the request, so load latency
        // does not shorten its life.
        if (StandInAdMediation* live = ad.Client()) ad.loadedAt_ = live->Now();
        Notify(ad.listener_.OnAdLoaded, ad.info_);
    });
}

// The question can change state: a loaded ad found to be too old is emptied on the spot. An ad of
// another unit on screen does not count here; ShowAd checks for that itself.
template <class Base>
bool StandInFullScreenAd<Base>::IsAdReady() {
    StandInAdMediation* client = Client();
    if (!client || ExpireIfStale()) return false;
    // Offline a loaded ad waits: it is ready again when the connection returns.
    return state_ == State::Loaded && !client->IsCapped(format_) && client->IsOnline();
}

template <class Base>
void StandInFullScreenAd<Base>::ShowAd(const std::string& placement) {
    StandInAdMediation* client = Client();
    if (!client) return;
    // Work on a copy, completed before the checks, so that a refused show still reports its ad
    // unit, format and placement while the stored info_ stays as the load left it.
    AdInfo info = info_;
    info.adUnitId = adUnitId_;
    info.adFormat = AdFormatName(format_);
    info.placement = PlacementOrDefault(format_, placement);
    // The first failing check picks the code. With another ad on screen and this one not loaded,
    // the listener hears ShowWhileShowing, not ShowBeforeLoadOrExpired.
    if (client->IsShowing()) return FailShow(ErrorOf(AdErrorCode::ShowWhileShowing), info);
    if (ExpireIfStale() || state_ != State::Loaded)
        return FailShow(ErrorOf(AdErrorCode::ShowBeforeLoadOrExpired), info);
    if (client->IsCapped(format_)) return FailShow(ErrorOf(AdErrorCode::Capped), info);
    if (!client->IsOnline()) return FailShow(ErrorOf(AdErrorCode::NoInternet), info);
    state_ = State::Showing;  // a shown ad is spent
    info_ = info;
    // The client gets a weak reference only, so being on screen does not keep the ad alive.
    client->BeginShow(format_, info_, this->weak_from_this());
}

// Ends the ad for good; a second call does nothing. Posted answers check destroyed_ and stay
// silent, and an ad destroyed on screen gets no OnAdClosed and no reward.
template <class Base>
void StandInFullScreenAd<Base>::DestroyAd() {
    if (destroyed_) return;
    auto self = this->shared_from_this();  // the client may hold the last reference
    destroyed_ = true;
    // Client() already returns null here because destroyed_ is set, hence the direct call to Live.
    if (StandInAdMediation* client = Live(client_, clientAlive_)) {
        if (state_ == State::Showing) client->DropShowing(*this);
        client->Release(this);
    }
}

// Runs from the task posted by BeginShow. If the listener destroys the ad while being told,
// Client() is null afterwards and no impression is reported or counted towards the cap.
template <class Base>
void StandInFullScreenAd<Base>::Display() {
    if (destroyed_) return;
    Notify(this->listener_.OnAdDisplayed, info_);
    if (StandInAdMediation* client = Client()) client->ReportImpression(format_, info_);
}

template <class Base>
void StandInFullScreenAd<Base>::Click() {
    if (destroyed_) return;
    // Count before notifying, since a listener that destroys the ad would make Client() null and
    // lose the click.
    if (StandInAdMediation* client = Client()) client->CountClick();
    Notify(this->listener_.OnAdClicked, info_);
}

// Called by EndShowing once the screen is free. An ad closed early arrives with completed false:
// the listener hears OnAdClosed but gets no reward.
template <class Base>
void StandInFullScreenAd<Base>::Finish(bool completed) {
    if (destroyed_) return;
    // Emptied before the listeners run, so a LoadAd made from one of them is not refused as
    // LoadWhileShowing and its new state is not overwritten here.
    state_ = State::Empty;
    AdInfo info = info_;  // a listener may load the next ad at once
    StandInAdMediation* client = Client();
    bool rewardFirst = !client || client->Profile().rewardBeforeClose;
    // The type test is made at compile time, so the reward call exists only in the rewarded
    // variant; for interstitials this does nothing.
    auto reward = [&] {
        if constexpr (std::is_same_v<Base, RewardedAd>)
            if (completed) Notify(this->listener_.OnAdRewarded, info, StandInAdMediation::REWARD);
    };
    // A listener may destroy the ad; it then hears nothing more.
    if (rewardFirst) reward();
    if (!destroyed_) Notify(this->listener_.OnAdClosed, info);
    if (!rewardFirst && !destroyed_) reward();
}

template <class Base>
StandInAdMediation* StandInFullScreenAd<Base>::Client() const {
    return destroyed_ ? nullptr : Live(client_, clientAlive_);
}

// There is no expiry timer: age is tested only when IsAdReady or ShowAd asks. Loaded at 10 with an
// expiry of 60, the ad is still good at 69.9 and expires at 70. True is returned only by the call
// that empties the ad; later calls find it Empty and return false.
template <class Base>
bool StandInFullScreenAd<Base>::ExpireIfStale() {
    StandInAdMediation* client = Client();
    double expiry = client ? client->Profile().load.expirySeconds : 0;
    if (state_ != State::Loaded || expiry <= 0 || client->Now() - loadedAt_ < expiry) return false;
    state_ = State::Empty;
    return true;
}

// Posts the refusal, so OnAdDisplayFailed arrives after ShowAd has returned. The ad's state is
// left alone: a loaded ad refused by the cap or by a lost connection remains loaded.
template <class Base>
void StandInFullScreenAd<Base>::FailShow(const AdError& error, const AdInfo& info) {
    Later(0, [error, info](StandInFullScreenAd& ad) {
        if (StandInAdMediation* live = ad.Client())
            live->LogRejection(What(ad.format_, "show", ad.adUnitId_), error);
        Notify(ad.listener_.OnAdDisplayFailed, error, info);
    });
}

// Uses client_ without a liveness check, so callers must have got a non-null Client() first, as
// LoadAd and ShowAd do. The task holds the ad weakly and drops the answer once the ad is gone or
// destroyed.
template <class Base>
void StandInFullScreenAd<Base>::Later(double delaySeconds, std::function<void(StandInFullScreenAd&)> answer) {
    std::weak_ptr<StandInFullScreenAd> self = this->weak_from_this();
    client_->Later(
        [self, answer = std::move(answer)] {
            if (auto ad = self.lock(); ad && !ad->destroyed_) answer(*ad);
        },
        delaySeconds);
}

// The template's members are defined in this source file, so each variant must be instantiated
// here to link. Another full-screen format needs its own line.
template class StandInFullScreenAd<InterstitialAd>;
template class StandInFullScreenAd<RewardedAd>;

// --- banner ------------------------------------------------------------------------------

StandInBannerAd::StandInBannerAd(StandInAdMediation& client, std::string adUnitId, BannerConfig config)
    : client_(&client),
      clientAlive_(client.Alive()),
      adUnitId_(std::move(adUnitId)),
      config_(std::move(config)) {}

void StandInBannerAd::LoadAd() {
    StandInAdMediation* client = Client();
    if (!client) return;
    // Passes false for showing: unlike a full-screen ad, a banner may load its next fill while one
    // is on screen.
    StandInAdMediation::LoadAnswer answer = client->AnswerLoad(AdFormat::Banner, adUnitId_, loading_, false);
    if (!answer.error) loading_ = true;
    Later(answer.delaySeconds, [answer](StandInBannerAd& ad) mutable {
        if (StandInAdMediation* live = ad.Client(); live && !answer.error && !live->IsOnline())
            answer.error = ErrorOf(AdErrorCode::NoInternet);
        if (answer.error) {
            // A refusal for LoadInProgress belongs to the second call, so the first load's flag
            // must stay set. loaded_ is untouched by any failure, and an earlier banner stays up.
            if (answer.error->code != AdErrorCode::LoadInProgress) ad.loading_ = false;
            if (StandInAdMediation* live = ad.Client())
                live->LogRejection(What(AdFormat::Banner, "load", ad.adUnitId_), *answer.error);
            return Notify(ad.listener_.OnAdLoadFailed, *answer.error);
        }
        // A new fill replaces the banner on screen and counts as a new impression.
        ad.loading_ = false;
        ad.loaded_ = true;
        ad.displayed_ = false;
        ad.info_ = answer.info;
        ad.info_.placement = PlacementOrDefault(AdFormat::Banner, ad.config_.placement);
        Notify(ad.listener_.OnAdLoaded, ad.info_);
        // Without displayOnLoad the new fill waits, undisplayed, until ShowAd is called.
        if (ad.config_.displayOnLoad) ad.DisplayIfVisible();
    });
}

void StandInBannerAd::ShowAd() {
    hidden_ = false;
    // A banner hidden after its display only needs the flag cleared: displayed_ is still true, so
    // bringing it back counts no new impression.
    if (loaded_ && !displayed_) Later(0, [](StandInBannerAd& ad) { ad.DisplayIfVisible(); });
}

void StandInBannerAd::HideAd() { hidden_ = true; }

void StandInBannerAd::DestroyAd() {
    if (destroyed_) return;
    auto self = shared_from_this();  // the client may hold the last reference
    destroyed_ = true;
    if (StandInAdMediation* client = Live(client_, clientAlive_)) client->Release(this);
}

StandInAdMediation* StandInBannerAd::Client() const {
    return destroyed_ ? nullptr : Live(client_, clientAlive_);
}

// Tests everything again because the state may have changed since the task was posted. Two quick
// ShowAd calls post two tasks, and the second finds displayed_ set and does nothing.
void StandInBannerAd::DisplayIfVisible() {
    if (hidden_ || displayed_ || !loaded_) return;
    displayed_ = true;
    Notify(listener_.OnAdDisplayed, info_);
    if (StandInAdMediation* client = Client()) client->ReportImpression(AdFormat::Banner, info_);
}

void StandInBannerAd::Later(double delaySeconds, std::function<void(StandInBannerAd&)> answer) {
    std::weak_ptr<StandInBannerAd> self = weak_from_this();
    client_->Later(
        [self, answer = std::move(answer)] {
            if (auto ad = self.lock(); ad && !ad->destroyed_) answer(*ad);
        },
        delaySeconds);
}

// --- client: set-up ------------------------------------------------------------------------

StandInAdMediation::StandInAdMediation(engine::Runtime& runtime, AdProfile profile)
    : runtime_(runtime), profile_(std::move(profile)), failNext_(profile_.load.failNext) {}

// Uses the default profile: starts succeed after 0.5 seconds and loads take 1 second.
StandInAdMediation::StandInAdMediation(engine::Runtime& runtime) : StandInAdMediation(runtime, AdProfile{}) {}

// A later call for the same key replaces the value. Init writes the values held at that moment
// into its start record, so set them first.
void StandInAdMediation::SetMetaData(const std::string& key, const std::string& value) {
    if (key == "is_child_directed" && value != "true" && value != "false")
        runtime_.log().Error("[LevelPlay] metadata is_child_directed must be \"true\" or \"false\", not \"" +
                             value + "\"");
    metaData_[key] = value;
}

void StandInAdMediation::Init(const std::string& appKey, const std::optional<std::string>& userId,
                              const std::vector<AdFormat>& formats) {
    if (events_) {
        engine::json::Value record = engine::json::Value::MakeObject();
        record.Add("service", engine::json::Value::String("mediation"));
        record.Add("kind", engine::json::Value::String("start"));
        record.Add("appKey", engine::json::Value::String(appKey));
        // The id itself stays on the device side of the log: only whether one went out.
        record.Add("userIdSent", engine::json::Value::Bool(userId.has_value()));
        record.Add("consent", consent_ ? engine::json::Value::Bool(*consent_) : engine::json::Value());
        engine::json::Value meta = engine::json::Value::MakeObject();
        for (const auto& [key, value] : metaData_) meta.Add(key, engine::json::Value::String(value));
        record.Add("metaData", std::move(meta));
        record.Add("gameTime", engine::json::Value::Number(runtime_.time.time));
        events_->Write(record);
    }
    if (userId && !IsValidUserId(*userId))
        runtime_.log().Error("[LevelPlay] user id ignored: it must be 1 to 64 letters or digits");
    // Counted before StartError looks at it, so the current start is included. With failFirst 2,
    // starts 1 and 2 fail and start 3 follows `succeeds`.
    starts_++;
    // The verdict is fixed now and delivered after the delay; a connection change in between does
    // not alter it.
    std::optional<AdError> error = StartError(appKey);
    std::vector<AdFormat> started = formats.empty() ? ALL_FORMATS : formats;
    Later(
        [this, error, started] {
            if (error) {
                LogRejection("start failed", *error);
                return RaiseInitFailed(*error);
            }
            // Loads are accepted only from here on, and only for the formats of the latest
            // successful start. A failed later start leaves both values as they were.
            started_ = true;
            startedFormats_ = started;
            RaiseInitSuccess();
        },
        profile_.start.delaySeconds);
}

// Order matters: offline hides a bad app key, and a bad key hides the profile's own simulated
// failures.
std::optional<AdError> StandInAdMediation::StartError(const std::string& appKey) const {
    if (!IsOnline()) return ErrorOf(AdErrorCode::NoInternet);
    if (!profile_.AcceptsAppKey(appKey)) return ErrorOf(AdErrorCode::InvalidAppKey);
    if (!profile_.start.succeeds || starts_ <= profile_.start.failFirst) return ErrorOf(profile_.start.errorCode);
    return std::nullopt;
}

// The list keeps the ad alive even if the host drops its pointer, until DestroyAd leads to
// Release. The ad unit id is checked at load time, not here.
std::shared_ptr<InterstitialAd> StandInAdMediation::CreateInterstitialAd(const std::string& adUnitId) {
    interstitials_.push_back(
        std::make_shared<StandInInterstitialAd>(*this, adUnitId, AdFormat::Interstitial));
    return interstitials_.back();
}

std::shared_ptr<RewardedAd> StandInAdMediation::CreateRewardedAd(const std::string& adUnitId) {
    rewardeds_.push_back(std::make_shared<StandInRewardedAd>(*this, adUnitId, AdFormat::Rewarded));
    return rewardeds_.back();
}

std::shared_ptr<BannerAd> StandInAdMediation::CreateBannerAd(const std::string& adUnitId,
                                                             const BannerConfig& config) {
    banners_.push_back(std::make_shared<StandInBannerAd>(*this, adUnitId, config));
    return banners_.back();
}

void StandInAdMediation::StartAdQuality(const std::string& appKey, AdQualityCallback callback) {
    std::optional<std::pair<AdQualityInitError, std::string>> failure;
    if (adQualityRequested_) {
        failure.emplace(AdQualityInitError::AlreadyInitialized, "The ad-quality SDK is already started");
    } else if (!profile_.AcceptsAppKey(appKey)) {
        failure.emplace(AdQualityInitError::IllegalAppKey, "Invalid app key");
    } else if (!IsOnline()) {
        failure.emplace(AdQualityInitError::NoNetworkConnection, "No internet connection");
    } else if (!profile_.adQuality.succeeds) {
        failure.emplace(AdQualityInitError::ExceptionOnInit, "Simulated failure");
    }
    // Set at the request, not at the answer, so a second call made during the delay already gets
    // AlreadyInitialized. A failed request leaves it unset and may be repeated.
    adQualityRequested_ = adQualityRequested_ || !failure;
    Later(
        [this, callback = std::move(callback), failure] {
            if (!failure) return Notify(callback.OnInitSuccess);
            runtime_.log().Error(std::string("[LevelPlay] ad quality start failed: ") +
                                 AdQualityInitErrorName(failure->first) + ": " + failure->second);
            Notify(callback.OnInitFailed, failure->first, failure->second);
        },
        profile_.adQuality.delaySeconds);
}

// --- client: what the hosts read -------------------------------------------------------------

std::optional<ShowingAd> StandInAdMediation::CurrentShowing() const {
    if (!showing_) return std::nullopt;
    ShowingAd view = showing_->view;
    // Clamped because the posted end may run a little after its time. With endsAt 15, a read at 12
    // gives 3 and one at 15.2 gives 0.
    view.secondsLeft = std::max(0.0, showing_->endsAt - Now());
    return view;
}

std::optional<ShowingBanner> StandInAdMediation::CurrentBanner() const {
    // Ads are appended on creation, so the oldest visible banner wins when there are several.
    for (const auto& banner : banners_)
        if (banner->IsVisible())
            return ShowingBanner{banner->AdUnitId(), banner->Config(), banner->Info().adNetwork};
    return std::nullopt;
}

// True means that an ad was on screen, not that it has closed yet. Whether it played to the end is
// judged when the task runs: a 15 second rewarded ad closed after 10 seconds gives no reward.
bool StandInAdMediation::CloseCurrent() {
    if (!showing_) return false;
    uint64_t serial = showing_->serial;
    Later([this, serial] { EndShowing(serial, showing_ && Now() >= showing_->endsAt); });
    return true;
}

bool StandInAdMediation::ClickCurrent() {
    if (!showing_) return false;
    // Remember which show was clicked, so a click delivered after that ad has left the screen
    // cannot hit the next one.
    uint64_t serial = showing_->serial;
    Later([this, serial] { ClickShowing(serial); });
    return true;
}

// --- client: used by the ad objects ------------------------------------------------------------

StandInAdMediation::LoadAnswer StandInAdMediation::AnswerLoad(AdFormat format, const std::string& adUnitId,
                                                              bool loading, bool showing) {
    counters_.loadAttempts++;
    LoadAnswer answer;
    bool formatStarted =
        std::find(startedFormats_.begin(), startedFormats_.end(), format) != startedFormats_.end();
    // Refusals up to LoadWhileShowing are made by the client itself: they take no latency from the
    // profile, draw no random number and do not count as network loads.
    if (!started_ || !formatStarted)
        answer.error = ErrorOf(AdErrorCode::LoadBeforeStart);
    else if (!IsValidAdUnitId(adUnitId))
        answer.error = ErrorOf(AdErrorCode::InvalidAdUnitId);
    else if (loading)
        answer.error = ErrorOf(AdErrorCode::LoadInProgress);
    else if (showing)
        answer.error = ErrorOf(AdErrorCode::LoadWhileShowing);
    if (!answer.error) {
        // The request reaches the network and takes its latency, whatever its outcome.
        answer.delaySeconds = profile_.load.latencySeconds;
        // Only an online request uses up a scripted failure or advances the failEvery count.
        answer.error = IsOnline() ? DrawLoadFailure() : ErrorOf(AdErrorCode::NoInternet);
        if (!answer.error) answer.info = DrawFill(format, adUnitId);
    }
    if (answer.error) counters_.loadFailures++;
    return answer;
}

// Scripted failures come first, then the periodic one, then chance. Scripted requests count too:
// with two failNext codes and failEvery 3, the first two requests use up the codes and the third
// fails with failCode.
std::optional<AdError> StandInAdMediation::DrawLoadFailure() {
    networkLoads_++;
    if (!failNext_.empty()) {
        int code = failNext_.front();
        failNext_.erase(failNext_.begin());
        return ErrorOf(code);
    }
    int every = profile_.load.failEvery;
    if (every > 0 && networkLoads_ % every == 0) return ErrorOf(profile_.load.failCode);
    if (runtime_.random().Value() >= profile_.load.fillRate) return ErrorOf(AdErrorCode::NoFill);
    return std::nullopt;
}

AdInfo StandInAdMediation::DrawFill(AdFormat format, const std::string& adUnitId) {
    // The index is used directly on networks, so that list must not be empty. The default single
    // network gives index 0 and instance id "1".
    int index = runtime_.random().Range(0, static_cast<int>(profile_.networks.size()));
    AdInfo info;
    info.adUnitId = adUnitId;
    info.adFormat = AdFormatName(format);
    info.adNetwork = profile_.networks[static_cast<size_t>(index)];
    info.instanceName = info.adNetwork;
    info.instanceId = std::to_string(index + 1);
    info.country = profile_.country;
    info.revenue = profile_.For(format).revenue;
    info.precision = profile_.precision;
    return info;
}

// Takes the screen at once, then posts the display, a possible click halfway through and the end.
// For a 15 second ad the click comes at 7.5 seconds and the end at 15. ShowAd has already ruled
// out another ad on screen, whose entry would be overwritten here.
void StandInAdMediation::BeginShow(AdFormat format, const AdInfo& info, std::weak_ptr<StandInShownAd> ad) {
    const AdProfile::Format& played = profile_.For(format);
    uint64_t serial = nextShowSerial_++;
    showing_ = Showing{
        serial, ShowingAd{format, info.adUnitId, info.placement, info.adNetwork, played.displaySeconds},
        Now() + played.displaySeconds, ad};
    Later([ad] {
        if (auto shown = ad.lock()) shown->Display();
    });
    if (runtime_.random().Value() < played.clickProbability)
        Later([this, serial] { ClickShowing(serial); }, played.displaySeconds / 2);
    Later([this, serial] { EndShowing(serial, true); }, played.displaySeconds);
}

// Frees the screen without calling Finish. Click and end tasks still pending for this show then
// find no matching serial and do nothing.
void StandInAdMediation::DropShowing(const StandInShownAd& ad) {
    if (showing_ && showing_->ad.lock().get() == &ad) showing_.reset();
}

// Shows are counted per format when displayed. With a cap of 2, the third interstitial is refused
// while rewarded ads still have their own 2; no cap set means no limit.
bool StandInAdMediation::IsCapped(AdFormat format) const {
    return profile_.capPerSession && counters_.Shows(format) >= *profile_.capPerSession;
}

void StandInAdMediation::ReportImpression(AdFormat format, const AdInfo& info) {
    counters_.shows[static_cast<size_t>(format)]++;
    // A missing revenue adds 0 to the total, but the impression passed on keeps it missing, so
    // listeners can tell it from a real zero.
    counters_.revenue += info.revenue.value_or(0);
    RaiseImpression({info.adUnitId, info.adFormat, info.adNetwork, info.instanceName, info.instanceId,
                     info.country, info.revenue, info.precision, info.placement});
}

void StandInAdMediation::LogRejection(const std::string& what, const AdError& error) {
    runtime_.log().Error("[LevelPlay] " + what + ": " + error.message + ": code " +
                         std::to_string(error.code));
}

// Compares raw addresses, so one ad matches in at most one list. The erase may drop the last
// reference, which is why DestroyAd holds a pointer to itself during the call.
void StandInAdMediation::Release(const void* ad) {
    auto erase = [ad](auto& list) {
        list.erase(
            std::remove_if(list.begin(), list.end(), [ad](const auto& item) { return item.get() == ad; }),
            list.end());
    };
    erase(interstitials_);
    erase(rewardeds_);
    erase(banners_);
}

// The runtime can outlive the client, and tasks capture a raw `this`. The weak token expires with
// the client, and leftover tasks are then skipped.
void StandInAdMediation::Later(std::function<void()> fn, double delaySeconds) {
    std::weak_ptr<int> alive = alive_;
    runtime_.Post(
        [alive, fn = std::move(fn)] {
            if (!alive.expired()) fn();
        },
        delaySeconds);
}

// Real time rather than game time, so ad durations and expiry do not follow the game clock used in
// the start record.
double StandInAdMediation::Now() const { return runtime_.time.realtimeSinceStartup; }

// With no Reachability service registered the device counts as online.
bool StandInAdMediation::IsOnline() const {
    Reachability* reachability = runtime_.Service<Reachability>();
    return !reachability || reachability->IsReachable();
}

// Called by both the timed end and an early close; the first to run wins. If show 1 is closed
// early and show 2 begins, the timer left from show 1 still carries serial 1 and cannot end show
// 2.
void StandInAdMediation::EndShowing(uint64_t serial, bool completed) {
    if (!showing_ || showing_->serial != serial) return;
    std::weak_ptr<StandInShownAd> ad = showing_->ad;
    showing_.reset();  // off screen before the listeners hear of it, so they may load again
    if (auto shown = ad.lock()) shown->Finish(completed);
}

// Leaves showing_ in place, as a click does not close the ad.
void StandInAdMediation::ClickShowing(uint64_t serial) {
    if (!showing_ || showing_->serial != serial) return;
    if (auto shown = showing_->ad.lock()) shown->Click();
}

}  // namespace platform
