#pragma once
// The only way the game talks to its online service: one blocking GET and one
// blocking POST, each on its own connection, called from background threads.
// There is no retry and no redirect following: a 3xx is an answer like any
// other, so an Authorization header never reaches another host. Plain http is
// taken only for loopback addresses, so the installation token never crosses
// a network in the clear. Every body is capped as it arrives, a server that
// goes silent is given up after a while, and `cancelHttpTransfers` ends
// every transfer at once (at exit).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace lumen {

struct HttpResponse {
  std::int32_t status = 0;
  Bytes body;
};

// Text answers of the service are small; pictures and the archive pass their own cap.
inline constexpr std::size_t maxAnswerBytes = std::size_t{1} << 20;

// How long a transfer may take to connect, and how long it may stall (no
// byte moving) before it is given up.
struct HttpTimeouts {
  long connectSeconds = 10;
  long stallSeconds = 15;
};
void setHttpTimeouts(HttpTimeouts timeouts);

// LUMEN_API when set, else the project's own service.
std::string serviceBase();

// The body of a 200 answer, or nothing with the reason stored when `reason`
// is given. A body longer than `maxBytes` counts as a broken transfer.
// Setting `*cancel` ends the transfer as a broken one.
std::optional<Bytes> httpGet(const std::string& url, std::string* reason = nullptr,
                             std::size_t maxBytes = maxAnswerBytes, const std::atomic<bool>* cancel = nullptr);

// Any status is an answer. A body that breaks off keeps what had arrived.
std::optional<HttpResponse> httpPost(const std::string& url, std::span<const std::uint8_t> body,
                                     const std::vector<std::string>& headers, std::string* reason = nullptr);

// Ends every running and later transfer of the process (the game is closing).
void cancelHttpTransfers();

// The characters after the first "KEY":" up to the next quote; empty when
// either is missing. No spaces allowed, no escapes decoded.
std::string jsonField(std::span<const std::uint8_t> body, std::string_view key);

// Whether a host name or address is this machine (127.0.0.0/8, ::1, localhost).
bool isLoopbackHost(std::string_view host);

}  // namespace lumen
