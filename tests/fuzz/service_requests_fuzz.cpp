// The service's reading of what clients send: the Authorization header and
// the posted recording (split at the first newline), the numbers in page
// paths, and the escaping of stored names into pages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <variant>

#include "server/requests.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(text.find('\n'), size);
  const std::string_view authorization = text.substr(0, split);
  const auto body = std::span(data, size).subspan(split == size ? size : split + 1);
  const auto posted = lumen::readPostedRun(authorization, body);
  if (const auto* run = std::get_if<lumen::PostedRun>(&posted)) {
    if (run->run.table < 1 || run->run.table > 4 || run->run.score < 0 || !lumen::isTag(run->run.tag)) std::abort();
  }
  lumen::tableNumber(text);
  lumen::isTag(text);
  const std::string escaped = lumen::escapeHtml(text);
  if (escaped.find_first_of("<>\"'") != std::string::npos) std::abort();
  return 0;
}
