// A table program from outside matched against itself: only DataError may
// come out of reading it, every piece of code pairs with itself, and the
// rows written for what was derived read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/data_error.h"
#include "data/mz_image.h"
#include "engine/derived_offset_maps.h"
#include "engine/offset_matcher.h"
#include "engine/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const lumen::MzImage image(lumen::Bytes(data, data + size), "fuzz");
    const lumen::ProgramCode code(image, lumen::Program::dataParagraphOf(static_cast<int>(size & 3)));
    const lumen::DerivedTable table = lumen::matchPrograms(code, code, 1);
    for (const lumen::DerivedEntry& e : table.entries) {
      if (e.group != lumen::MapGroup::secondData && e.carnival != e.offset) std::abort();
    }
    const lumen::OffsetMaps read(lumen::derivedRowsText(std::span(&table, 1)));
    static_cast<void>(read);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
