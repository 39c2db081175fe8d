#pragma once
// Notice of a newer release of the game: asked of the service in the
// background at start, announced once per version, with the choice of
// opening its download page.
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/prompt_screens.h"

namespace lumen {

// This program's version, "a.b.c".
std::string programVersion();

struct ReleaseInfo {
  std::string version;  // a.b.c
  std::string url;      // https:// only
  std::vector<std::string> lines;
  bool operator==(const ReleaseInfo&) const = default;
};

std::optional<ReleaseInfo> parseRelease(std::string_view text);

// GET /v1/release.
std::optional<ReleaseInfo> fetchRelease(std::string* reason);

// True only when both are a.b.c and `a` is higher in the first number that differs.
bool isNewerVersion(std::string_view a, std::string_view b);

// The start-up flow. `openPage` opens a url in the browser and says whether
// it could. False when the program should end now (the page was opened).
bool offerRelease(const std::filesystem::path& userFolder, const std::shared_future<std::optional<ReleaseInfo>>* query,
                  PromptScreens* screens, const std::function<bool(const std::string&)>& openPage);

}  // namespace lumen
