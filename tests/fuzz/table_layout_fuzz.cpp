// The table layout reader over any bytes: a DataError or a layout, nothing
// else.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "physics/table_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  try {
    lumen::readTableLayout(std::vector<std::uint8_t>(bytes, bytes + size), "TABLE1.PRG", 0);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
