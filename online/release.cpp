/*
 * Reads the service's release notice and decides whether to offer it to the player. fetchRelease
 * GETs /v1/release, and parseRelease turns its lines into a ReleaseInfo, accepted only with an
 * a.b.c version and an https url. offerRelease takes that result from a background future and
 * compares it with this program's version and with the last version offered, kept in
 * release-offered.txt, before asking.
 */
#include "online/release.h"

#include <array>
#include <charconv>
#include <chrono>

#include "base/files.h"
#include "base/log.h"
#include "online/answer_lines.h"
#include "online/http.h"
#include "online/zip.h"

namespace lumen {
namespace {

std::optional<std::array<long long, 3>> versionNumbers(std::string_view text) {
  std::array<long long, 3> numbers{};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc()) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return numbers;
}

}  // namespace

std::string programVersion() { return LUMEN_VERSION; }

std::optional<ReleaseInfo> parseRelease(std::string_view text) {
  ReleaseInfo release;
  for (std::string_view line : answerLines(text)) {
    // A later version or url line replaces an earlier one; lines of any other kind are ignored.
    if (line.starts_with("version ")) {
      release.version = line.substr(8);
    } else if (line.starts_with("url ")) {
      release.url = line.substr(4);
    } else if (line == "line") {
      release.lines.emplace_back();
    } else if (line.starts_with("line ")) {
      release.lines.emplace_back(line.substr(5));
    }
  }
  if (!versionNumbers(release.version) || !release.url.starts_with("https://")) return std::nullopt;
  return release;
}

std::optional<ReleaseInfo> fetchRelease(std::string* reason) {
  const std::optional<Bytes> answer = httpGet(serviceBase() + "/v1/release", reason);
  if (!answer) return std::nullopt;
  std::optional<ReleaseInfo> release = parseRelease(std::string(answer->begin(), answer->end()));
  if (!release && reason) *reason = "the server's answer is not a release";
  return release;
}

bool isNewerVersion(std::string_view a, std::string_view b) {
  const auto first = versionNumbers(a);
  const auto second = versionNumbers(b);
  // std::array compares number by number: "1.10.0" against "1.9.5" is newer, since 10 > 9.
  return first && second && *first > *second;
}

bool offerRelease(const std::filesystem::path& userFolder, const std::shared_future<std::optional<ReleaseInfo>>* query,
                  PromptScreens* screens, const std::function<bool(const std::string&)>& openPage) {
  if (!query || !query->valid() || !screens) return true;
  // Waits at most a second; a query still running means no offer at this start.
  if (query->wait_for(std::chrono::seconds(1)) != std::future_status::ready) return true;
  const std::optional<ReleaseInfo>& release = query->get();
  if (!release || !isNewerVersion(release->version, programVersion())) return true;
  const std::filesystem::path offeredFile = userFolder / "release-offered.txt";
  const std::optional<Bytes> offered = readFile(offeredFile);
  const std::string last = offered ? std::string(offered->begin(), offered->end()) : std::string();
  // A missing or empty record means nothing was offered yet; otherwise only a version newer than
  // the one recorded is offered.
  if (!last.empty() && !isNewerVersion(release->version, last)) return true;
  std::vector<std::string> lines = {"NEW VERSION " + release->version};
  lines.insert(lines.end(), release->lines.begin(), release->lines.end());
  lines.push_back("OPEN THE DOWNLOAD PAGE?");
  const bool open = screens->askYesNo(lines);
  // Recorded whatever the answer, so the same version is not asked about again.
  writeFileAtomically(offeredFile, {reinterpret_cast<const std::uint8_t*>(release->version.data()),
                                    release->version.size()});
  const std::string version = printableEntryName(release->version);
  logInfo("new release " + version + (open ? ": opening its page, and ending" : ": not now"));
  if (!open) return true;
  // A page that could not be opened lets the game go on.
  return !openPage(release->url);
}

}  // namespace lumen
