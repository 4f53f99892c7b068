#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// The skyscraper progress picture: one company icon per floor, the owned floors with their
/// logo, the next one with a question mark, the current one highlighted.
class Skyscraper : public engine::Component {
public:
    GameManager* manager = nullptr;       ///< found at creation
    GameData* data = nullptr;             ///< the game controller's record
    std::vector<std::string> SpriteSort;  ///< company logo of each floor; index i for floor i + 1
    std::vector<engine::Ref<engine::GameObject>>
        CompanySort;                              ///< icons: picture as first child, animator "Active"
    std::string QuestionMartImage;                ///< shown for the next floor, not yet owned
    engine::Ref<engine::Image> SkyScraperSlider;  ///< fill: floors owned out of 20
    engine::Ref<engine::GameObject> TopPart;      ///< the roof, sitting on the highest floor owned

    void Awake() override;
    void Start() override;

    void SetSprites();

    /// Height of one floor in the picture, and the roof's height with no floor.
    static constexpr float kFloorStep = 28.748f;
    static constexpr float kRoofBase = 265.4f;

private:
    /// Shows icon i when its floor is owned or next; `looked`: with its logo and highlight.
    void SetIcon(int i, bool looked);
    /// The company logo of floor i + 1 once owned, the question mark before.
    void SetLogo(engine::GameObject& icon, int i);

    // Nothing else shows or hides the icons: unobserved, they are set again only when these move.
    bool iconsSet_ = false;      ///< the two below hold
    int32_t iconsShownFor_ = 0;  ///< the FloorIndex the icons were last set for
    size_t iconsShown_ = 0;      ///< CompanySort.size() then

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(Skyscraper, SpriteSort, CompanySort, QuestionMartImage, SkyScraperSlider, TopPart)
};

}  // namespace Tamber
