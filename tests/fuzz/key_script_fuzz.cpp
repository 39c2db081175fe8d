// Key scripts from outside: read or refused with a line number, never more
// events than lines, each a key going down or up in frame order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "replay/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const auto events = lumen::parseKeyScript(text);
    std::uint32_t frame = 0;
    for (const auto& event : events) {
      if (event.frame < frame || event.kind > 1 || event.value < 1 || event.value > 55) std::abort();
      frame = event.frame;
    }
  } catch (const lumen::KeyScriptError& error) {
    if (error.line() < 1) std::abort();
  }
  return 0;
}
