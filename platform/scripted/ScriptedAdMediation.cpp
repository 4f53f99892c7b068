/*
 * Plays an ad mediation service for tests: calls are logged at once, while results arrive on a
 * later frame through ScriptedAnswers. The client creates the ad objects, shares ownership of
 * them, and holds the queued failures, ad info and delay they read on each load or show. The
 * outcome is fixed when the load or show is called and captured in the posted answer, which checks
 * that the ad was not destroyed before telling the listener. After construction, ads reach the
 * client through Live.
 */
#include "platform/scripted/ScriptedAdMediation.h"

#include <type_traits>

namespace platform {

namespace {

const char* BoolText(bool value) { return value ? "true" : "false"; }

// Ads read the client only while it exists: a test may drop the client before its ads.
ScriptedAdMediation* Live(ScriptedAdMediation* client, const std::weak_ptr<int>& alive) {
    // The token is owned by the client and dies with it, so once it has expired the raw pointer
    // dangles and must not be used.
    return alive.expired() ? nullptr : client;
}

}  // namespace

// --- full-screen ads ---------------------------------------------------------------------

template <class Base>
ScriptedFullScreenAd<Base>::ScriptedFullScreenAd(ScriptedAdMediation& client, std::string adUnitId, AdFormat format)
    : client_(&client), clientAlive_(client.Alive()), adUnitId_(std::move(adUnitId)), format_(format) {}

// Takes one queued failure for the format now, so failures match loads in call order even when
// answers are delayed. Once the ad or client is gone, the call is logged but uses up no failure
// and gets no answer.
template <class Base>
void ScriptedFullScreenAd<Base>::LoadAd() {
    calls.push_back("LoadAd");
    ScriptedAdMediation* client = Live(client_, clientAlive_);
    if (destroyed_ || !client) return;
    std::optional<AdError> failure = client->TakeLoadFailure(format_);
    AdInfo info = client->InfoFor(adUnitId_, format_);
    answers_.delaySeconds = client->answers.delaySeconds;
    answers_.Post([this, failure, info] {
        if (destroyed_) return;
        // A failed load leaves loaded_ alone, so an ad loaded earlier stays ready.
        if (failure) return Notify(this->listener_.OnAdLoadFailed, *failure);
        loaded_ = true;
        Notify(this->listener_.OnAdLoaded, info);
    });
}

template <class Base>
bool ScriptedFullScreenAd<Base>::IsAdReady() {
    calls.push_back("IsAdReady");
    return loaded_ && !destroyed_;
}

template <class Base>
void ScriptedFullScreenAd<Base>::ShowAd(const std::string& placement) {
    calls.push_back("ShowAd(" + placement + ")");
    ScriptedAdMediation* client = Live(client_, clientAlive_);
    if (destroyed_ || !client) return;
    std::optional<AdError> failure = client->TakeShowFailure(format_);
    // A scripted failure wins over the not-loaded error and is used up even if nothing was loaded.
    // Failing leaves loaded_ as it was, so a loaded ad can be shown again.
    if (!failure && !loaded_) failure = AdError{AdErrorCode::ShowBeforeLoadOrExpired, "Show called before the ad loaded"};
    AdInfo info = client->InfoFor(adUnitId_, format_);
    info.placement = placement;
    answers_.delaySeconds = client->answers.delaySeconds;
    if (failure) {
        answers_.Post([this, failure, info] {
            if (!destroyed_) Notify(this->listener_.OnAdDisplayFailed, *failure, info);
        });
        return;
    }
    // Cleared before the answers run, so a second ShowAd in the same frame already counts as not
    // loaded.
    loaded_ = false;  // a shown ad is spent
    answers_.Post([this, info] { Show(info); });
    // With a delay of 0.5 and showSeconds of 2, displayed comes after 0.5 seconds and closed after
    // 2.5. With showSeconds at 0 both have the same delay, so their order rests on the runtime
    // keeping posting order.
    answers_.Post([this, info] { End(info); }, answers_.delaySeconds + client->showSeconds);
}

template <class Base>
void ScriptedFullScreenAd<Base>::Show(const AdInfo& info) {
    if (destroyed_) return;
    Notify(this->listener_.OnAdDisplayed, info);
    // Looked up again because the client may have gone since ShowAd; the ad is then displayed with
    // no impression or click.
    if (ScriptedAdMediation* client = Live(client_, clientAlive_)) {
        client->ReportImpression(info);
        if (client->clickOnShow) Notify(this->listener_.OnAdClicked, info);
    }
}

template <class Base>
void ScriptedFullScreenAd<Base>::End(const AdInfo& info) {
    if (destroyed_) return;
    ScriptedAdMediation* client = Live(client_, clientAlive_);
    // The order is read at close time, not at show time; without a client the reward comes first.
    bool rewardFirst = !client || client->rewardBeforeClose;
    auto reward = [&] {
        // Resolved per instantiation, so the interstitial version never refers to OnAdRewarded.
        if constexpr (std::is_same_v<Base, RewardedAd>) Notify(this->listener_.OnAdRewarded, info, Reward{"coins", 1});
    };
    if (rewardFirst) reward();
    Notify(this->listener_.OnAdClosed, info);
    if (!rewardFirst) reward();
}

// Besides logging, this only sets a flag: answers already posted still run, but return without
// notifying.
template <class Base>
void ScriptedFullScreenAd<Base>::DestroyAd() {
    calls.push_back("DestroyAd");
    destroyed_ = true;
}

// The member templates are defined in this file, so other files can link only against the
// instantiations made here.
template class ScriptedFullScreenAd<InterstitialAd>;
template class ScriptedFullScreenAd<RewardedAd>;

// --- banner ------------------------------------------------------------------------------

ScriptedBannerAd::ScriptedBannerAd(ScriptedAdMediation& client, std::string adUnitId, BannerConfig config)
    : client_(&client), clientAlive_(client.Alive()), adUnitId_(std::move(adUnitId)), config_(std::move(config)) {}

void ScriptedBannerAd::LoadAd() {
    calls.push_back("LoadAd");
    ScriptedAdMediation* client = Live(client_, clientAlive_);
    if (destroyed_ || !client) return;
    std::optional<AdError> failure = client->TakeLoadFailure(AdFormat::Banner);
    AdInfo info = client->InfoFor(adUnitId_, AdFormat::Banner);
    info.placement = config_.placement;
    answers_.delaySeconds = client->answers.delaySeconds;
    answers_.Post([this, failure, info] {
        if (destroyed_) return;
        if (failure) return Notify(listener_.OnAdLoadFailed, *failure);
        Notify(listener_.OnAdLoaded, info);
        // hidden_ is read when the answer runs, so a HideAd made while the load is pending still
        // stops the displayed event and the impression; OnAdLoaded comes either way.
        if (!config_.displayOnLoad || hidden_) return;
        Notify(listener_.OnAdDisplayed, info);
        if (ScriptedAdMediation* live = Live(client_, clientAlive_)) live->ReportImpression(info);
    });
}

void ScriptedBannerAd::ShowAd() {
    calls.push_back("ShowAd");
    hidden_ = false;
}

void ScriptedBannerAd::HideAd() {
    calls.push_back("HideAd");
    hidden_ = true;
}

void ScriptedBannerAd::DestroyAd() {
    calls.push_back("DestroyAd");
    destroyed_ = true;
}

// --- client ------------------------------------------------------------------------------

ScriptedAdMediation::ScriptedAdMediation() {
    adInfo.adNetwork = "scripted_network";
    adInfo.instanceName = "scripted";
    adInfo.instanceId = "0";
    adInfo.country = "US";
    adInfo.revenue = 0.01;
    adInfo.precision = "BID";
}

void ScriptedAdMediation::SetTrackNetworkState(bool enabled) {
    calls.push_back(std::string("SetTrackNetworkState(") + BoolText(enabled) + ")");
}

void ScriptedAdMediation::SetMetaData(const std::string& key, const std::string& value) {
    calls.push_back("SetMetaData(" + key + ", " + value + ")");
    metaData[key] = value;
}

void ScriptedAdMediation::SetConsent(bool value) {
    calls.push_back(std::string("SetConsent(") + BoolText(value) + ")");
    consent = value;
}

void ScriptedAdMediation::Init(const std::string& appKey, const std::optional<std::string>& userId,
                               const std::vector<AdFormat>& formats) {
    calls.push_back("Init(" + appKey + ")");
    inits.push_back({appKey, userId, formats});
    std::optional<AdError> failure = initFailure;
    answers.Post([this, failure] {
        if (failure) return RaiseInitFailed(*failure);
        // Set before the event so listeners already see IsStarted() as true. Nothing resets it, so
        // a later failed start leaves it true.
        started_ = true;
        RaiseInitSuccess();
    });
}

void ScriptedAdMediation::SetPauseGame(bool paused) {
    calls.push_back(std::string("SetPauseGame(") + BoolText(paused) + ")");
}

std::shared_ptr<InterstitialAd> ScriptedAdMediation::CreateInterstitialAd(const std::string& adUnitId) {
    calls.push_back("CreateInterstitialAd(" + adUnitId + ")");
    // The call is logged before this can throw, so a refused creation shows in calls but adds no
    // ad.
    RefuseIfScripted("interstitial");
    // The client's own reference keeps the ad and its pending answers alive after the caller lets
    // go.
    interstitials.push_back(std::make_shared<ScriptedInterstitialAd>(*this, adUnitId, AdFormat::Interstitial));
    return interstitials.back();
}

std::shared_ptr<RewardedAd> ScriptedAdMediation::CreateRewardedAd(const std::string& adUnitId) {
    calls.push_back("CreateRewardedAd(" + adUnitId + ")");
    RefuseIfScripted("rewarded");
    rewardeds.push_back(std::make_shared<ScriptedRewardedAd>(*this, adUnitId, AdFormat::Rewarded));
    return rewardeds.back();
}

std::shared_ptr<BannerAd> ScriptedAdMediation::CreateBannerAd(const std::string& adUnitId, const BannerConfig& config) {
    calls.push_back("CreateBannerAd(" + adUnitId + ")");
    RefuseIfScripted("banner");
    banners.push_back(std::make_shared<ScriptedBannerAd>(*this, adUnitId, config));
    return banners.back();
}

void ScriptedAdMediation::StartAdQuality(const std::string& appKey, AdQualityCallback callback) {
    calls.push_back("StartAdQuality(" + appKey + ")");
    auto failure = adQualityFailure;
    answers.Post([callback = std::move(callback), failure] {
        if (failure) return Notify(callback.OnInitFailed, failure->first, failure->second);
        Notify(callback.OnInitSuccess);
    });
}

// Copies adInfo as it is at the time of the call; placement is left for callers to fill in.
AdInfo ScriptedAdMediation::InfoFor(const std::string& adUnitId, AdFormat format) const {
    AdInfo info = adInfo;
    info.adUnitId = adUnitId;
    info.adFormat = AdFormatName(format);
    return info;
}

void ScriptedAdMediation::ReportImpression(const AdInfo& info) {
    RaiseImpression({info.adUnitId, info.adFormat, info.adNetwork, info.instanceName, info.instanceId,
                     info.country, info.revenue, info.precision, info.placement});
}

// Pops the oldest failure for the format, or gives nothing when none is queued. Two FailNextLoad
// calls for Banner make the next two banner loads fail and the third succeed.
std::optional<AdError> ScriptedAdMediation::Take(Failures& failures, AdFormat format) {
    auto& queue = failures[format];
    if (queue.empty()) return std::nullopt;
    AdError error = std::move(queue.front());
    queue.pop_front();
    return error;
}

void ScriptedAdMediation::RefuseIfScripted(const char* what) const {
    if (!createFailure.empty()) throw AdMediationError(std::string(what) + " ad not created: " + createFailure);
}

}  // namespace platform
