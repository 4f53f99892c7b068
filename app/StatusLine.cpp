#include "app/StatusLine.h"

#include <cmath>

#include "app/Game.h"
#include "game/GameData.h"

namespace app {

namespace {

// Seconds to the millisecond: enough to read, and a float step's rounding stays out of sight.
engine::json::Value Seconds(double seconds) { return engine::json::Value::Number(std::round(seconds * 1000) / 1000); }

}  // namespace

StatusLine StatusLine::Standard() {
    using engine::json::Value;
    StatusLine line;
    line.Add("frames", [](const StatusContext& c) { return Value::Integer(c.game.runtime().time.frameCount); });
    line.Add("gameSeconds", [](const StatusContext& c) { return Seconds(c.game.runtime().time.time); });
    line.Add("wallSeconds", [](const StatusContext& c) { return Seconds(c.wallSeconds); });
    line.Add("money", [](const StatusContext& c) { return Value::Float(c.game.data().TotalMoney()); });
    line.Add("scene", [](const StatusContext& c) { return Value::Integer(c.game.runtime().activeSceneBuildIndex()); });
    return line;
}

void StatusLine::Add(std::string key, Producer producer) { fields_.emplace_back(std::move(key), std::move(producer)); }

std::string StatusLine::Render(const Game& game, double wallSeconds) const {
    StatusContext context{game, wallSeconds};
    engine::json::Value object = engine::json::Value::MakeObject();
    for (const auto& [key, producer] : fields_) object.Add(key, producer(context));
    return engine::json::Dump(object);
}

}  // namespace app
