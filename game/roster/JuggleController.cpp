#include "game/roster/JuggleController.h"

#include <cstdio>

#include "engine/Rendering.h"
#include "engine/Tween.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/patterns/PatternManager.h"
#include "game/shop/ShopManager.h"
#include "game/interface/UIManager.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
engine::Animator* AnimatorOf(const engine::Ref<engine::GameObject>& obj) {
    return obj ? obj->GetComponent<engine::Animator>() : nullptr;
}
/// A player's outfit renderer, looked up while `found` holds none: like the players' animators,
/// their outfits are the template's for the juggler's whole life.
engine::Renderer* OutfitOf(const engine::Ref<engine::GameObject>& man, engine::Ref<engine::Renderer>& found) {
    if (!found) {
        engine::GameObject* outfit = man ? man->GetChild(1) : nullptr;
        found = outfit ? outfit->GetComponent<engine::Renderer>() : nullptr;
    }
    return found.Get();
}
}  // namespace

void JuggleController::Awake() {
    manager = GameManager::Instance();
    data = GameManager::DataOf(manager);
    anim = gameObject().GetComponent<engine::Animator>();
    gameObject().AddMessageHandler("BounceEarnMoney", this, [this](std::string_view) { BounceEarnMoney(); });
    gameObject().AddMessageHandler("ManAnimTrigger", this, [this](std::string_view arg) { ManAnimTrigger(arg); });
    gameObject().AddMessageHandler("ReOrganizePattern", this, [this](std::string_view) { ReOrganizePattern(); });
    SetJuggleProperties();
    InvokeRepeating(&JuggleController::SetJuggleProperties, 0.1f, 0.1f);
    // The trail and the skin are only ever looked at: an unobserved game (the flag is set before
    // the game boots, and nothing else asks for these timers) does without them and their fires.
    if (!runtime().unobserved) {
        InvokeRepeating(&JuggleController::ParticleControl, 0.05f, 0.05f);
        InvokeRepeating(&JuggleController::CheckBallType, 0.1f, 0.1f);
    }
    // Before the patterns begin, every juggler does plain kicks from the start of the cycle.
    if (PlayerPrefsPro::GetInt("PatternBegin") == 0 && anim) anim->Play("JuggleKick", 0, 0);
}

void JuggleController::OnEnable() {
    EventManager::AddHandler(GameEvent::OnAddJuggle, Handler0(this, &JuggleController::OnAddJuggle));
    EventManager::AddHandler(GameEvent::OnMergeJuggle, Handler0(this, &JuggleController::OnMergeJuggle));
}

void JuggleController::Start() {
    if (UIManager* ui = UIManager::Instance()) SpeedSlider = ui->SpeedSlider;
    // The players and their animators are the template's for the juggler's whole life.
    Man1Anim = AnimatorOf(Man1);
    Man2Anim = AnimatorOf(Man2);
}

void JuggleController::Update() {
    float speed = SpeedFill() + 1;
    if (anim) anim->SetSpeedFloat(speed);
    if (auto* a = Man1Anim.Get()) a->SetSpeedFloat(speed);
    if (auto* a = Man2Anim.Get()) a->SetSpeedFloat(speed);
}

void JuggleController::OnDisable() {
    EventManager::RemoveHandler(GameEvent::OnAddJuggle, Handler0(this, &JuggleController::OnAddJuggle));
    EventManager::RemoveHandler(GameEvent::OnMergeJuggle, Handler0(this, &JuggleController::OnMergeJuggle));
}

void JuggleController::SetEarnAmount() {
    if (!data) return;
    auto level = static_cast<size_t>(juggleType);
    float base = level < data->BallEarnAmounts.size() ? data->BallEarnAmounts[level] : 0.0f;
    float f = data->IncomeEarnMultiplier * static_cast<float>(data->IncomeIndex) + 1;
    if (manager && manager->gameStateEnum == GameState::BonusState) f = f * 2;
    EarnAmount = base * f;
}

void JuggleController::SetJuggleProperties() {
    SetEarnAmount();
    auto level = static_cast<size_t>(juggleType);
    // Nothing else shows or hides the balls: once shown for this level (and list), they stay so.
    if (level != shownLevel_ || AllBalls.size() != shownBalls_) {
        for (size_t i = 0; i < AllBalls.size(); i++)
            if (engine::GameObject* ball = AllBalls[i].Get()) ball->SetActive(i == level);
        shownLevel_ = level;
        shownBalls_ = AllBalls.size();
    }
    if (level < AllBalls.size()) CurrentBall = AllBalls[level];
    static const std::string kPatternBegin = "PatternBegin";
    if (PlayerPrefsPro::GetInt(kPatternBegin) == 1 && anim) {
        // Without a start time: a state already playing runs on undisturbed.
        // The scene's pattern controller, asked for again only once the one kept is gone.
        PatternManager* patterns = patterns_.Get();
        if (!patterns) patterns_ = patterns = PatternManager::Instance();
        if (patterns) {
            anim->Play(patterns->AnimType, patterns->AnimTypeClip);
        } else {
            static const std::string kJuggleKick = "JuggleKick";
            anim->Play(kJuggleKick);
        }
    }
    // The outfits are only ever looked at.
    if (level >= JuggleMaterials.size() || runtime().unobserved) return;
    if (auto* r = OutfitOf(Man1, outfit1_)) r->SetMaterial(JuggleMaterials[level]);
    if (auto* r = OutfitOf(Man2, outfit2_)) r->SetMaterial(JuggleMaterials[level]);
}

void JuggleController::CheckBallType() {
    // The skin is only ever looked at.
    if (runtime().unobserved) return;
    ShopManager* shop = ShopManager::Instance();
    BallType skin = shop ? shop->BallTypeEnum : BallType::NormalBall;
    if (skin == BallType::NormalBall || !CurrentBall) return;
    auto index = static_cast<size_t>(skin);
    if (skinnedBall_.Get() != CurrentBall.Get()) {
        skinnedBall_ = CurrentBall;
        ballMesh_ = CurrentBall->GetComponent<engine::MeshFilter>();
        ballRenderer_ = CurrentBall->GetComponent<engine::Renderer>();
    }
    if (auto* mesh = ballMesh_.Get(); mesh && index < AllBallMeshes.size())
        mesh->SetMesh(AllBallMeshes[index]);
    if (auto* r = ballRenderer_.Get(); r && index < AllBallMaterials.size())
        r->SetMaterial(AllBallMaterials[index]);
}

void JuggleController::BounceEarnMoney() {
    if (data) data->TotalMoney(data->TotalMoney() + EarnAmount);
    engine::Runtime& rt = runtime();
    // The floating amount is only ever looked at.
    if (!CurrentBall || rt.unobserved) return;
    // The ball object keeps to the juggler's centre while its flight is drawn between the two
    // players, so the amount rises above the player who has just struck it.
    engine::Vector3 at = CurrentBall->transform().position() + engine::Vector3{0, 0.2f, 0};
    if (striker_) {
        engine::Vector3 foot = striker_->transform().position();
        at.x = foot.x;
        at.z = foot.z;
    }
    engine::GameObject& text = rt.Instantiate("MoneyEarn", at, engine::Quaternion::Identity());
    // Always a point as the decimal separator: the label reads the same on every device.
    char label[48];
    std::snprintf(label, sizeof label, "$%.2f", static_cast<double>(EarnAmount));
    if (engine::GameObject* child = text.GetChild(0))
        if (auto* mesh = child->GetComponent<engine::TextMesh>()) mesh->SetText(label);
    engine::Vector3 scale = text.transform().localScale;
    text.transform().SetLocalScale(engine::Vector3::Zero());
    engine::Tween::Scale(text, scale, 0.5f).SetEase(engine::Ease::Spring);
    engine::Ref<engine::GameObject> ref(text);
    engine::Tween::Move(text, at + engine::Vector3{0, 2, 0}, 0.8f).SetEase(engine::Ease::Spring).OnComplete([ref] {
        if (!ref) return;
        engine::Tween::Scale(*ref, engine::Vector3::Zero(), 0.2f).SetDelay(0.1f);
        ref->runtime().Destroy(*ref, 0.6f);
    });
    rt.Destroy(text, 2.0f);
}

void JuggleController::ManAnimTrigger(std::string_view whichMan) {
    static const std::string kTriggers[] = {"FootKick", "HeadKick", "KneeKick", "FloorKick", "BicycleKick"};
    if (whichMan.size() != 5 || whichMan[0] < '1' || whichMan[0] > '5') return;
    std::string_view who = whichMan.substr(1);
    bool first = who == "Man1";
    if (!first && who != "Man2") return;
    const engine::Ref<engine::GameObject>& man = first ? Man1 : Man2;
    striker_ = man;
    // The animator found at start, or before it (a kick in the frame the juggler was made) looked up.
    engine::Animator* a = (first ? Man1Anim : Man2Anim).Get();
    if (!a) a = AnimatorOf(man);
    if (a) a->SetTrigger(kTriggers[whichMan[0] - '1']);
}

void JuggleController::ReOrganizePattern() {
    if (!_canReorganize || runtime().random().Value() >= 0.4f) return;
    EventManager::Broadcast(GameEvent::OnReorganizePattern);
    _canReorganize = false;
}

void JuggleController::ParticleControl() {
    // The trail and its length are only ever looked at.
    if (runtime().unobserved || !CurrentBall) return;
    engine::GameObject* trail = CurrentBall->GetChild(1);
    CurrentFireTrail = trail;
    if (!trail) return;
    float fill = SpeedFill();
    bool on = fill >= 0.5f;
    auto set = [](engine::GameObject* obj, float lifetime) {
        if (auto* fx = obj ? obj->GetComponent<engine::ParticleEffect>() : nullptr) fx->SetStartLifetime(lifetime);
    };
    set(trail, on ? 0.2f : 0.0f);
    set(trail->GetChild(0), on ? fill * 0.3f : 0.0f);
    set(trail->GetChild(1), on ? fill * 0.2f : 0.0f);
}

float JuggleController::SpeedFill() const { return SpeedSlider ? SpeedSlider->fillAmount : 0.0f; }

}  // namespace Tamber
