#pragma once
// Reading what clients send the service: the bearer token, a posted run and
// the numbers in leaderboard paths. No HTTP here; every function is total.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "replay/recording.h"
#include "server/run_store.h"

namespace lumen {

// A run as posted, before it is verified and stored.
struct PostedRun {
  StoredRun run;  // verified, status and postedAt not yet set
  Recording recording;
};

struct Refusal {
  int status = 400;
  std::string error;
};

// Posted recordings larger than this are refused.
inline constexpr std::size_t maxPostedBytes = std::size_t{4} << 20;

// "Bearer " and 64 hexadecimal digits; the token in lower case.
std::optional<std::string> bearerToken(std::string_view authorization);

std::variant<PostedRun, Refusal> readPostedRun(std::string_view authorization, std::span<const std::uint8_t> body);

// "1" to "4", nothing else.
std::optional<std::int32_t> tableNumber(std::string_view text);

// A run's tag as it appears in links: 16 lower-case hexadecimal digits.
bool isTag(std::string_view text);

// Text for an HTML page or a JSON string: markup characters escaped, control
// characters and bytes outside printable ASCII shown as "?".
std::string escapeHtml(std::string_view text);

}  // namespace lumen
