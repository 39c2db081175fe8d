/*
 * Makes HTTP GET and POST requests with WinHTTP on Windows and libcurl elsewhere, under the same
 * rules. Only https is accepted, or http to a loopback host. Redirects are returned as answers and
 * never followed, every request opens its own connection, and answers larger than a cap are
 * refused. Connect and stall time-outs come from process-wide atomics that a request reads when it
 * starts. A transfer ends when its own cancel flag or the global cancelHttpTransfers flag is set.
 * Each failure becomes one short reason text, and jsonField pulls a string value out of an answer
 * by plain text search.
 */
#include "online/http.h"

#ifdef _WIN32
#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <stop_token>
#include <thread>
#else
#include <curl/curl.h>
#endif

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

// Never reset once set, so every transfer after cancelHttpTransfers ends at its first cancel
// check.
std::atomic<bool> cancelAll{false};
// Starts at HttpTimeouts' defaults. Each request copies the values when it opens, so
// setHttpTimeouts affects only later requests.
std::atomic<long> connectSeconds{HttpTimeouts{}.connectSeconds};
std::atomic<long> stallSeconds{HttpTimeouts{}.stallSeconds};

void fail(std::string* reason, const char* text) {
  if (reason) *reason = text;
}

#ifndef _WIN32

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// http or https, with a host; http only to this machine. No scheme is guessed.
bool isAcceptedUrl(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parts(curl_url());
  // The flags are 0, so a URL without a scheme fails to parse instead of having one assumed.
  if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool accepted = false;
  if (curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view s(scheme);
    accepted = s == "https" || (s == "http" && isLoopbackHost(host));
  }
  // curl_free accepts null, so both calls are fine when either get failed.
  curl_free(scheme);
  curl_free(host);
  return accepted;
}

using Clock = std::chrono::steady_clock;

// Shared by receive, receiveHeader and progress through their user pointer; it lives on the
// caller's stack for the whole curl_easy_perform.
struct Transfer {
  Bytes body;
  std::size_t maxBytes = maxAnswerBytes;
  const std::atomic<bool>* cancel = nullptr;
  // When a byte last moved either way, and how many had moved by then.
  Clock::time_point lastMoved = Clock::now();
  curl_off_t moved = 0;
  // Copied from the global when the handle opens, so the stall limit holds steady for the whole
  // transfer.
  long stallSeconds = 0;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Written as a subtraction because body.size() never exceeds maxBytes, so it cannot wrap. With
  // max 10, a body of 8 and a chunk of 4, 4 > 2 and returning 0 makes curl abort with a write
  // error.
  if (bytes > transfer.maxBytes - transfer.body.size()) return 0;
  transfer.body.insert(transfer.body.end(), data, data + bytes);
  return bytes;
}

// Header lines move too: a server that sends its head slowly but steadily
// has not stalled (the progress counts body bytes only).
std::size_t receiveHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->lastMoved = Clock::now();
  return size * count;
}

// Called by the transfer at least once a second: ends it when cancelled or
// when nothing has moved for the stall time.
int progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (cancelAll.load() || (transfer.cancel && transfer.cancel->load())) return 1;
  const Clock::time_point now = Clock::now();
  // The sum changes when either direction moves, so an upload in progress also counts as movement.
  if (downloaded + uploaded != transfer.moved) {
    transfer.moved = downloaded + uploaded;
    transfer.lastMoved = now;
  }
  // With a stall of 30 s and the last movement at t=0, a call at t=31 returns 1 and curl aborts
  // the transfer.
  return now - transfer.lastMoved > std::chrono::seconds(transfer.stallSeconds) ? 1 : 0;
}

std::unique_ptr<CURL, EasyDeleter> openHandle(const std::string& url, Transfer& transfer) {
  static std::once_flag started;
  // curl_global_init must run once before any handle exists; call_once gives that even when
  // requests start on several threads.
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return handle;
  transfer.stallSeconds = stallSeconds.load();
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Redirects are not followed, so a 3xx comes back as the status; httpGet then refuses it as not
  // 200.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);
  // Time-outs work without signals, which suits transfers run on worker threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Loopback hosts bypass any proxy set in the environment.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds.load());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, receiveHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // The transfer-info callback below is called only when progress reporting is switched on.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  return handle;
}

// Whether the failure came before any answer arrived.
bool failedBeforeAnswer(CURLcode code) {
  // Only resolve and connect failures are certain to have come before any byte of an answer.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return true;
    default:
      return false;
  }
}

#endif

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
  // "[::1]" covers the bracketed form an IPv6 host can take in a URL.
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

// WinHTTP on Windows, libcurl elsewhere, with the same time-outs and rules.
#ifdef _WIN32

namespace {

std::wstring wideText(std::string_view text) {
  if (text.empty()) return {};
  // MB_ERR_INVALID_CHARS makes invalid UTF-8 give length 0, so the result is empty, which
  // splitAddress treats as unreadable.
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrowText(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

// The parts of an address that a request needs.
struct Address {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

// http or https, with a host; http only to this machine. No scheme is guessed.
std::optional<Address> splitAddress(const std::string& url) {
  const std::wstring wide = wideText(url);
  if (wide.empty()) return std::nullopt;
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A null pointer with a nonzero length asks WinHttpCrackUrl to point into the given string for
  // that part instead of copying it.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return std::nullopt;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  if (!parts.lpszHostName || parts.dwHostNameLength == 0) return std::nullopt;
  Address address;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  // When the URL names no port, WinHttpCrackUrl supplies the scheme's default port.
  address.port = parts.nPort;
  if (parts.lpszUrlPath) address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
  // The loopback check takes narrow text, so the host is converted back from wide.
  if (!address.secure && !isLoopbackHost(narrowText(address.host))) return std::nullopt;
  return address;
}

// A WinHTTP handle, closed once.
class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~InternetHandle() { close(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // The handle is nulled after closing, so a second close or the destructor does nothing.
  void close() {
    if (handle_) ::WinHttpCloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HINTERNET handle_;
};

// Closing a request's handle is how WinHTTP ends a blocking call on it: a
// watcher does so when the transfer is cancelled, and the owner closes the
// handle only if the watcher did not.
class CancelWatch {
 public:
  CancelWatch(InternetHandle& request, const std::atomic<bool>* cancel)
      : request_(request), cancel_(cancel), watcher_([this](std::stop_token stop) { watch(stop); }) {}
  ~CancelWatch() {
    // The watcher is stopped and joined before closed_ is read, so the request handle is closed
    // exactly once, by one thread.
    watcher_.request_stop();
    watcher_.join();
    std::lock_guard lock(mutex_);
    if (!closed_) request_.close();
  }
  CancelWatch(const CancelWatch&) = delete;
  CancelWatch& operator=(const CancelWatch&) = delete;
  bool cancelled() const { return cancelAll.load() || (cancel_ && cancel_->load()); }

 private:
  void watch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      if (cancelled()) {
        // Closing the handle from this thread makes the send, receive or read call blocked in
        // exchange fail.
        request_.close();
        closed_ = true;
        return;
      }
      // Nothing notifies wake_; the wait ends after 20 ms or at a stop request, so cancellation is
      // polled every 20 ms.
      wake_.wait_for(lock, stop, std::chrono::milliseconds(20), [] { return false; });
    }
  }

  InternetHandle& request_;
  const std::atomic<bool>* cancel_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool closed_ = false;
  std::jthread watcher_;
};

// The stages are ordered: reached names the step that failed, and done means a status was read.
enum class Stage { address, root, connection, request, answer, done };

// What one request came back with, and how far it got.
struct Exchange {
  Stage reached = Stage::address;
  DWORD status = 0;
  DWORD error = 0;  // why the request got no answer
  Bytes body;
  bool bodyWhole = false;
};

// One request on its own connection. The body is read while it fits in
// `maxBytes`; a longer one counts as broken off.
Exchange exchange(const std::string& url, const wchar_t* method, const std::wstring& headers,
                  std::span<const std::uint8_t> body, std::size_t maxBytes, const std::atomic<bool>* cancel) {
  // reached is advanced just before each step, so an early return reports the step that failed.
  Exchange result;
  const std::optional<Address> address = splitAddress(url);
  if (!address) return result;
  result.reached = Stage::root;
  InternetHandle root(::WinHttpOpen(wideText(userAgent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                    WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!root) return result;
  // Time-outs in seconds become milliseconds, so 15 s becomes 15000. Resolving and connecting get
  // the connect time, and sending and receiving get the stall time.
  const int connectMs = static_cast<int>(connectSeconds.load() * 1000);
  const int stallMs = static_cast<int>(stallSeconds.load() * 1000);
  ::WinHttpSetTimeouts(root.get(), connectMs, connectMs, stallMs, stallMs);
  result.reached = Stage::connection;
  InternetHandle connection(::WinHttpConnect(root.get(), address->host.c_str(), address->port, 0));
  if (!connection) return result;
  result.reached = Stage::request;
  InternetHandle request(::WinHttpOpenRequest(connection.get(), method, address->pathAndQuery.c_str(), nullptr,
                                              WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                              address->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return result;
  // Redirects are answers like any other, so a token never reaches another host.
  DWORD redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  ::WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &redirects, sizeof redirects);
  // Constructed after request and so destroyed before it, which ensures the watcher has finished
  // before the handle's own destructor runs.
  CancelWatch watch(request, cancel);
  result.reached = Stage::answer;
  // A header length of -1 means the wide header block is null-terminated; the body pointer is cast
  // to non-const only because the API takes a non-const pointer.
  if (watch.cancelled() ||
      !::WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1),
                            body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<std::uint8_t*>(body.data()),
                            static_cast<DWORD>(body.size()), static_cast<DWORD>(body.size()), 0) ||
      !::WinHttpReceiveResponse(request.get(), nullptr)) {
    // The error is kept so that failureBeforeAnswer can tell "not reached" from "did not answer".
    result.error = ::GetLastError();
    return result;
  }
  DWORD statusSize = sizeof result.status;
  if (!::WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &result.status, &statusSize, WINHTTP_NO_HEADER_INDEX))
    return result;
  result.reached = Stage::done;
  for (;;) {
    DWORD available = 0;
    if (watch.cancelled() || !::WinHttpQueryDataAvailable(request.get(), &available)) return result;
    if (available == 0) break;
    // The same non-wrapping test as in curl: with a cap of 100, 90 held and 20 available, reading
    // stops, and bodyWhole stays false.
    if (available > maxBytes - result.body.size()) return result;
    const std::size_t had = result.body.size();
    result.body.resize(had + available);
    DWORD got = 0;
    if (!::WinHttpReadData(request.get(), result.body.data() + had, available, &got)) {
      // A failed read drops the space reserved for it, so body holds only bytes that were actually
      // read.
      result.body.resize(had);
      return result;
    }
    // The read may return fewer bytes than were available; the body is trimmed to what arrived.
    result.body.resize(had + got);
  }
  result.bodyWhole = true;
  return result;
}

const char* failureBeforeAnswer(const Exchange& answer) {
  switch (answer.reached) {
    case Stage::address:
      return "the address cannot be read";
    case Stage::root:
      return "no connection could be opened";
    case Stage::connection:
      return "the server could not be reached";
    case Stage::request:
      return "the request could not be made";
    default:
      // An error of 0, as after a failed status query, also gives "did not answer".
      return answer.error == ERROR_WINHTTP_CANNOT_CONNECT || answer.error == ERROR_WINHTTP_NAME_NOT_RESOLVED
                 ? "the server could not be reached"
                 : "the server did not answer";
  }
}

}  // namespace

std::optional<Bytes> httpGet(const std::string& url, std::string* reason, std::size_t maxBytes,
                             const std::atomic<bool>* cancel) {
  Exchange answer = exchange(url, L"GET", {}, {}, maxBytes, cancel);
  if (answer.reached != Stage::done) {
    fail(reason, failureBeforeAnswer(answer));
    return std::nullopt;
  }
  // The status is checked before completeness, so a refused answer reads as refused even if its
  // body broke off.
  if (answer.status != 200) {
    fail(reason, "the server refused the file");
    return std::nullopt;
  }
  if (!answer.bodyWhole) {
    fail(reason, "the transfer broke off");
    return std::nullopt;
  }
  return std::move(answer.body);
}

std::optional<HttpResponse> httpPost(const std::string& url, std::span<const std::uint8_t> body,
                                     const std::vector<std::string>& headers, std::string* reason) {
  std::wstring block;
  // Each header line ends with CRLF in one wide block, the form WinHttpSendRequest takes.
  for (const std::string& line : headers) block += wideText(line) + L"\r\n";
  // No per-call cancel flag here; only cancelHttpTransfers stops a POST.
  Exchange answer = exchange(url, L"POST", block, body, maxAnswerBytes, nullptr);
  if (answer.reached != Stage::done) {
    fail(reason, failureBeforeAnswer(answer));
    return std::nullopt;
  }
  // A body that broke off keeps what arrived.
  return HttpResponse{static_cast<std::int32_t>(answer.status), std::move(answer.body)};
}

#else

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
    // A body over the cap ends with a write error after status 200, so it reads as "the transfer
    // broke off"; a stall after a 404 head reads as refused.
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
    // curl_slist_append returns the list's head, or null on failure with the old list untouched.
    // Releasing first and then resetting means the unique_ptr owns the returned head without
    // freeing it, and on failure the old list is still freed.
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
  // The body is not copied by curl; the span's bytes are used during curl_easy_perform, which
  // returns before this function does.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(body.data()));
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  const CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A status of 0 means no answer line arrived, so the curl code decides which reason is given.
  if (status == 0) {
    fail(reason, failedBeforeAnswer(code) ? "the server could not be reached" : "the server did not answer");
    return std::nullopt;
  }
  // A body that broke off keeps what arrived.
  return HttpResponse{static_cast<std::int32_t>(status), std::move(transfer.body)};
}

#endif

// The first exact `"key":"` match is taken, with no whitespace allowed around the colon. The text
// up to the next quote is returned undecoded, so {"token":"ab12"} gives ab12, and an escaped quote
// ends the value early. A missing key and an empty value both give an empty string.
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
