#include "tools/builders/demo_carnival.h"

#include "tools/builders/table_builder.h"

namespace lumen::test {

std::vector<std::uint8_t> demoCarnival() { return carnivalForFrames().build(); }

}  // namespace lumen::test
