#pragma once

#include <string>
#include <vector>

#include "app/Assets.h"
#include "app/native/SimGame.h"
#include "app/native/SimTables.h"
#include "engine/Json.h"

namespace app {

/// The economies a simulation plays, built from the shipped assets and economy files. An
/// economy file is a whole record (as `tamber author` writes it) or a patch: record fields
/// replace the record's, `"scale": {"CostAddJuggle": 2}` multiplies a table (a per-floor table on
/// every floor) or a value below, `"remote": {"int_interval": 40}` sets a remote-config value
/// that paces ads, `"bonus": {"normalFillTimeInSeconds": 600}` sets a scene value of the bonus
/// meter. Every error names the file and the table, index or value at fault.
class SimEconomyBuilder {
public:
    explicit SimEconomyBuilder(AssetSource shipped);

    /// The shipped assets as they are.
    SimEconomy Shipped() const;
    /// The economy of the file at `path` (read from disk) over the shipped record.
    SimEconomy FromFile(const std::string& path) const;
    /// `economy` with the patch applied; `where` names the patch in errors.
    SimEconomy Patched(SimEconomy economy, const engine::json::Value& patch, const std::string& where) const;
    /// What the economy changes against the shipped assets: [{what, from, to}].
    engine::json::Value Changes(const SimEconomy& economy) const;

private:
    std::string File(const SimEconomy& economy, const std::string& path) const;

    AssetSource shipped_;
    std::string shippedRecord_;
};

/// One variant of a `--vary PATH=SPEC` sweep: its label ("CostNewFloor=x0.5"), the parameter's
/// value on the chart's axis, and the patch that makes it.
struct SimVariant {
    std::string label;
    double value = 0;
    engine::json::Value patch;
};

/// The variants of "PATH=SPEC": SPEC is values ("40,70,100", "40..100:4") or factors of the
/// shipped value ("x0.5..x2:7", "x0.5,x1,x2"); a table is varied by factors only. Throws
/// UsageError naming what is wrong.
std::vector<SimVariant> ParseVary(const std::string& text);

/// A pacing target: lines or comma-separated items "floor 5 by 20 min" (units s, min, h).
/// Throws std::runtime_error naming the item that does not read.
std::vector<SimTarget> ParseTarget(const std::string& text, const std::string& where);

}  // namespace app
