#pragma once
// The service's leaderboard pages: plain HTML and CSS, no script.
#include <cstdint>
#include <string>
#include <vector>

#include "server/run_store.h"

namespace lumen {

inline constexpr const char* tableNames[4] = {"Carnival", "Turbo Jam", "Quiz Night", "Graveyard"};

// `/`: the best runs of each table (the vector's index is the table number - 1).
std::string leaderboardPage(const std::vector<std::vector<StoredRun>>& tables);

// `/table/N`: the best runs of one table.
std::string tablePage(std::int32_t table, const std::vector<StoredRun>& runs);

}  // namespace lumen
