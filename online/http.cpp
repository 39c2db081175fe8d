#include "online/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace lumen {
namespace {

constexpr const char* userAgent = "Tiltmania: Lumen!";
// The project's own service; LUMEN_API names another one.
constexpr const char* defaultServiceBase = "https://online.tiltmania-lumen.invalid";

std::atomic<bool> cancelAll{false};
std::atomic<long> connectSeconds{HttpTimeouts{}.connectSeconds};
std::atomic<long> stallSeconds{HttpTimeouts{}.stallSeconds};

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
}

// http or https, with a host; http only to this machine. No scheme is guessed.
bool isAcceptedUrl(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parts(curl_url());
  if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool accepted = false;
  if (curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view s(scheme);
    accepted = s == "https" || (s == "http" && isLoopbackHost(host));
  }
  curl_free(scheme);
  curl_free(host);
  return accepted;
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  Bytes body;
  std::size_t maxBytes = maxAnswerBytes;
  const std::atomic<bool>* cancel = nullptr;
  // When a byte last moved either way, and how many had moved by then.
  Clock::time_point lastMoved = Clock::now();
  curl_off_t moved = 0;
  long stallSeconds = 0;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (bytes > transfer.maxBytes - transfer.body.size()) return 0;
  transfer.body.insert(transfer.body.end(), data, data + bytes);
  return bytes;
}

// Called by the transfer at least once a second: ends it when cancelled or
// when nothing has moved for the stall time.
int progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (cancelAll.load() || (transfer.cancel && transfer.cancel->load())) return 1;
  const Clock::time_point now = Clock::now();
  if (downloaded + uploaded != transfer.moved) {
    transfer.moved = downloaded + uploaded;
    transfer.lastMoved = now;
  }
  return now - transfer.lastMoved > std::chrono::seconds(transfer.stallSeconds) ? 1 : 0;
}

std::unique_ptr<CURL, EasyDeleter> openHandle(const std::string& url, Transfer& transfer) {
  static std::once_flag started;
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return handle;
  transfer.stallSeconds = stallSeconds.load();
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds.load());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  return handle;
}

// Whether the failure came before any answer arrived.
bool failedBeforeAnswer(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return true;
    default:
      return false;
  }
}

}  // namespace

void setHttpTimeouts(HttpTimeouts timeouts) {
  connectSeconds = timeouts.connectSeconds;
  stallSeconds = timeouts.stallSeconds;
}

std::string serviceBase() {
  const char* base = std::getenv("LUMEN_API");
  return base ? base : defaultServiceBase;
}

void cancelHttpTransfers() { cancelAll = true; }

bool isLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "::1" || host == "[::1]") return true;
  if (host.substr(0, 4) != "127.") return false;
  // A dotted IPv4 address of four numbers 0-255.
  int parts = 0;
  std::size_t at = 0;
  while (at <= host.size()) {
    std::size_t end = host.find('.', at);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view part = host.substr(at, end - at);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255)
      return false;
    ++parts;
    at = end + 1;
  }
  return parts == 4;
}

std::optional<Bytes> httpGet(const std::string& url, std::string* reason, std::size_t maxBytes,
                             const std::atomic<bool>* cancel) {
  if (!isAcceptedUrl(url)) {
    fail(reason, "the address cannot be read");
    return std::nullopt;
  }
  Transfer transfer;
  transfer.maxBytes = maxBytes;
  transfer.cancel = cancel;
  auto handle = openHandle(url, transfer);
  if (!handle) {
    fail(reason, "no connection could be opened");
    return std::nullopt;
  }
  const CURLcode code = curl_easy_perform(handle.get());
  long status = 0;
  curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    if (failedBeforeAnswer(code)) {
      fail(reason, "the server could not be reached");
    } else if (status == 0) {
      fail(reason, "the server did not answer");
    } else if (status != 200) {
      fail(reason, "the server refused the file");
    } else {
      fail(reason, "the transfer broke off");
    }
    return std::nullopt;
  }
  if (status != 200) {
    fail(reason, "the server refused the file");
    return std::nullopt;
  }
  return std::move(transfer.body);
}

std::optional<HttpResponse> httpPost(const std::string& url, std::span<const std::uint8_t> body,
                                     const std::vector<std::string>& headers, std::string* reason) {
  if (!isAcceptedUrl(url)) {
    fail(reason, "the address cannot be read");
    return std::nullopt;
  }
  Transfer transfer;
  auto handle = openHandle(url, transfer);
  if (!handle) {
    fail(reason, "no connection could be opened");
    return std::nullopt;
  }
  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const std::string& line : headers) {
    curl_slist* longer = curl_slist_append(list.get(), line.c_str());
    if (!longer) {
      fail(reason, "the request could not be made");
      return std::nullopt;
    }
    (void)list.release();
    list.reset(longer);
  }
  // No "Expect: 100-continue" round trip: the body goes with the request.
  curl_slist* longer = curl_slist_append(list.get(), "Expect:");
  if (!longer) {
    fail(reason, "the request could not be made");
    return std::nullopt;
  }
  (void)list.release();
  list.reset(longer);
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) {
    fail(reason, failedBeforeAnswer(code) ? "the server could not be reached" : "the server did not answer");
    return std::nullopt;
  }
  // A body that broke off keeps what arrived.
  return HttpResponse{static_cast<std::int32_t>(status), std::move(transfer.body)};
}

std::string jsonField(std::span<const std::uint8_t> body, std::string_view key) {
  const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const std::string opening = "\"" + std::string(key) + "\":\"";
  const std::size_t start = text.find(opening);
  if (start == std::string_view::npos) return {};
  const std::size_t from = start + opening.size();
  const std::size_t end = text.find('"', from);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(from, end - from));
}

}  // namespace lumen
