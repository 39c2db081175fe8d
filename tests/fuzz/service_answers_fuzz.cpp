// Every reader of the online service's answers: the JSON fields of a run's
// answer, a picture-set description and a release description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "online/art_set.h"
#include "online/http.h"
#include "online/release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"status", "tag", "error", ""}) {
    if (lumen::jsonField(bytes, key).size() > size) std::abort();
  }
  if (const auto set = lumen::parseArtSet(text)) {
    // What this program writes it reads back the same.
    if (lumen::parseArtSet(lumen::describeArtSet(*set)) != set) std::abort();
    lumen::downloadSize(*set, nullptr);
  }
  if (const auto release = lumen::parseRelease(text)) {
    if (!release->url.starts_with("https://")) std::abort();
    lumen::isNewerVersion(release->version, lumen::programVersion());
  }
  return 0;
}
