#pragma once

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"

namespace Tamber {

/// Teaser panel for the next office building: a lock that fills with earnings while the
/// teaser is active, and a "Coming Soon" label once it has opened.
class NewOffice : public engine::Component {
public:
    engine::Ref<engine::Image> LockImage;         ///< fill: GameData.LockFillAmount
    engine::Ref<engine::Image> LockPassiveImage;  ///< the lock's background
    engine::Ref<engine::Image> MoneyImage;        ///< shown once the lock is full
    engine::Ref<engine::Text> NextOfficeText;
    engine::Ref<engine::Text> CostText;

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    void PurchasedCheck();
    void OnSpawnMoney();

    /// Lock progress per money spawn.
    static constexpr float kLockStep = 0.0001f;

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(NewOffice, LockImage, LockPassiveImage, MoneyImage, NextOfficeText, CostText)
};

}  // namespace Tamber
