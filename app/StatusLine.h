#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Json.h"

namespace app {

class Game;

/// What a status field reads: the game and the host's wall-clock seconds since the run began.
struct StatusContext {
    const Game& game;
    double wallSeconds;
};

/// One compact JSON object per report, its keys in a fixed order. New keys are added to
/// Standard() (or with Add by a host that reports more).
class StatusLine {
public:
    using Producer = std::function<engine::json::Value(const StatusContext&)>;

    /// The standard fields: frames, gameSeconds, wallSeconds, money, scene, ... saveErrors, lastSavedAt.
    static StatusLine Standard();

    /// Appends a field; keys are written in the order they were added.
    void Add(std::string key, Producer producer);
    /// The line, without a trailing newline.
    std::string Render(const Game& game, double wallSeconds) const;
    const std::vector<std::pair<std::string, Producer>>& Fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, Producer>> fields_;
};

}  // namespace app
