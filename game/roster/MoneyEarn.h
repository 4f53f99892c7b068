#pragma once

#include "engine/RuntimeApi.h"

namespace Tamber {

/// The floating money text: always turned to face the main camera.
class MoneyEarn : public engine::Component {
public:
    void Update() override;
};

}  // namespace Tamber
