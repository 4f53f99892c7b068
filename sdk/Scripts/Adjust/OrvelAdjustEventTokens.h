#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OrvelAdjustEventTokenTable;

/// The attribution event tokens of the publisher's account: eight single rows and one row per
/// milestone level ("LEVEL_COMPLETED_007"). Each token is six characters of [a-z0-9], all
/// different. The account's tokens are compiled in; a build for another account overrides
/// them from its token asset before the SDK's scene objects are created. The table belongs to
/// the current engine::Runtime.
class OrvelAdjustEventTokens {
public:
    using Row = std::pair<std::string, std::string>;  ///< row name, token

    static const std::string& INTERSTITIAL_CLICKED();
    static const std::string& REWARDED_CLICKED();
    static const std::string& REWARDED_WATCHED();
    static const std::string& LEVEL_STARTED();
    static const std::string& LEVEL_COMPLETED();
    static const std::string& AD_IMPRESSIONS_INTERVAL_10();
    static const std::string& TUTORIAL_COMPLETED();  ///< no operation sends it
    static const std::string& AD_WATCHED();          ///< no operation sends it

    /// The milestone levels in ascending order: 1 to 100, then every 5 to 150, every 10 to 200,
    /// every 25 to 500 (127 levels).
    static const std::vector<int>& MilestoneLevels();
    /// The row name of a level: "LEVEL_COMPLETED_" and the level in three digits.
    static std::string MilestoneRow(int level);

    /// The token of a row, or nullptr for a name that is no row.
    static const std::string* Find(std::string_view row);
    /// Every row in table order: the single rows, then the milestone rows.
    static const std::vector<Row>& Rows();

    /// Overrides tokens from a JSON object {"ROW": "token", ...}; rows left out keep their
    /// token. An unknown row, a malformed token or two rows sharing a token rejects the whole
    /// text: the table stays as it was and, if asked, `error` says why.
    static bool Configure(std::string_view jsonText, std::string* error = nullptr);
    /// Puts the compiled-in tokens back.
    static void ResetToDefaults();

private:
    using Table = OrvelAdjustEventTokenTable;  ///< per runtime
    static Table& Current();
    static const std::string& Single(std::string_view row);
};
