#pragma once
// Judges what the offset matcher derived against the truth of a test's
// layouts: every row and every offset of every range.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/offset_matcher.h"

namespace lumen::test {

struct Judgement {
  int judged = 0;
  int wrong = 0;
  std::string problems;  // one text per wrong row or range
};

// `truth` gives where Carnival's offset of a group truly lies in the other
// layout, or nothing where it lies nowhere.
using TruePlace = std::function<std::optional<std::uint16_t>(MapGroup, std::uint16_t)>;
Judgement judgeRows(const DerivedTable& table, const TruePlace& truth);

}  // namespace lumen::test
