/*
 * Checks each derived row, and each offset of each routine range, against the true place a test
 * supplies. It counts everything it checks and collects a text for every wrong row.
 */
#include "judged_rows.h"

#include <sstream>

namespace lumen::test {

Judgement judgeRows(const DerivedTable& table, const TruePlace& truth) {
  Judgement j;
  std::ostringstream problems;
  for (const DerivedEntry& e : table.entries) {
    ++j.judged;
    if (truth(e.group, e.carnival) == e.offset) continue;
    ++j.wrong;
    problems << "wrong " << mapGroupWord(e.group) << " " << std::hex << e.carnival << "->" << e.offset << std::dec
             << " (" << e.evidence << "); ";
  }
  for (const RoutineRange& r : table.ranges) {
    for (std::uint32_t x = r.first; x <= r.last; ++x) {
      ++j.judged;
      if (truth(MapGroup::routine, static_cast<std::uint16_t>(x)) == r.target + (x - r.first)) continue;
      ++j.wrong;
      problems << "wrong range " << std::hex << r.first << "-" << r.last << " at " << x << std::dec << "; ";
      // A range stops at its first wrong offset. That offset is counted and reported once, and the
      // rest of the range is not judged.
      break;
    }
  }
  j.problems = problems.str();
  return j;
}

}  // namespace lumen::test
