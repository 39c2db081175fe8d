/*
 * This is an HTTP service built on libmicrohttpd. `Handlers` owns the rate limiters, the request
 * deadlines and the replay queue, and the daemon calls its static callbacks with `this`. A GET is
 * answered as soon as its headers arrive. A POST is checked in `beginPost`, its body is gathered
 * in `handle`, and then `finishPost` either answers from the store or suspends the connection and
 * queues a replay. The replay's answer puts the reply in the `Request` and resumes the connection,
 * so the next `handle` call sends it. `completed` frees each request and its body budget and
 * restarts the connection's deadline.
 */
#include "server/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <utility>

#include "base/log.h"
#include "server/leaderboard.h"
#include "server/replay_queue.h"
#include "server/request_deadlines.h"
#include "server/requests.h"

namespace lumen {
namespace {

// Rows per table on the front page, which shows all four tables.
constexpr std::int32_t leaderboardRows = 10;
constexpr std::int32_t tablePageRows = 100;
// How often the count of stored runs is read again for the store's cap;
// between readings it is counted on.
constexpr auto storeCountAge = std::chrono::seconds(10);

// The fields default to a 200 JSON answer.
struct Answer {
  unsigned status = 200;
  std::string body;
  const char* type = "application/json";
};

Answer jsonError(unsigned status, const std::string& error) {
  // `escapeHtml` turns quotes and backslashes into entities, so the error cannot end the JSON
  // string early.
  return {status, "{\"error\":\"" + escapeHtml(error) + "\"}"};
}

// A 404 with an empty body, used for every unknown path and for absent optional files.
const Answer notFound{404, "", "text/plain"};

// One request's state, from its headers to its answer.
struct Request {
  bool posting = false;
  // This count is added to `bodyBytes_` in `beginPost` and taken back in `completed`, whatever way
  // the request ends.
  std::size_t held = 0;  // of the memory for bodies
  std::string authorization;
  std::string peer;
  std::string body;
  std::mutex mutex;  // orders the replay's answer after the suspension
  // Set by a replay thread, and read by `handle` once the connection has resumed.
  std::optional<Answer> ready;
};

std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  // An absent header and an empty one read the same.
  return value ? value : "";
}

// The sender's address, as posts are counted against it.
std::string peerAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  // Senders with no readable address all get the empty string, so they share one bucket in
  // `byPeer_`.
  if (!info || !info->client_addr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    // Addresses of other families leave the text empty.
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    // One IPv6 network holds a /64 of addresses: it counts as one peer.
    in6_addr network = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    std::fill(network.s6_addr + 8, network.s6_addr + 16, std::uint8_t{0});
    inet_ntop(AF_INET6, &network, text, sizeof text);
  }
  return text;
}

// A TCP socket listening on `host`:`port`, or -1.
int listenOn(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  // The port is passed as text with `AI_NUMERICSERV`. Port 0 takes any free port, which
  // `boundPort` then reports.
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int listening = -1;
  // The addresses are tried in order until one socket both binds and listens.
  for (addrinfo* a = found; a && listening < 0; a = a->ai_next) {
    listening = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (listening < 0) continue;
    const int on = 1;
    ::setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listening, a->ai_addr, a->ai_addrlen) != 0 || ::listen(listening, 256) != 0) {
      ::close(listening);
      listening = -1;
    }
  }
  freeaddrinfo(found);
  return listening;
}

int boundPort(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // The port is read back from the socket, so a request for port 0 yields the real port.
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

void logServerMessage(void*, const char* format, va_list arguments) {
  char text[512];
  // `vsnprintf` truncates to 511 characters; the trailing newlines are trimmed below, because the
  // logger adds its own line.
  std::vsnprintf(text, sizeof text, format, arguments);
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  logDebug("http: " + line);
}

}  // namespace

class Service::Handlers {
 public:
  Handlers(ServiceConfig config, RunStore& store, RunVerifier& verifier)
      : config_(std::move(config)),
        limits_(config_.limits),
        store_(store),
        verifier_(verifier),
        byToken_(limits_.postsPerToken),
        byPeer_(limits_.postsPerPeer),
        deadlines_(limits_.requestTime),
        replays_(limits_.replayThreads, limits_.replayQueue) {
    // There is a catalog only when an art folder is configured; `/v1/art` gives 404 without one.
    if (config_.artFolder) art_.emplace(*config_.artFolder);
  }

  ~Handlers() { stop(); }

  std::optional<int> start(const std::string& host, int port) {
    const int listening = listenOn(host, port);
    if (listening < 0) return std::nullopt;
    const int bound = boundPort(listening);
    // The daemon gets the socket already bound. Suspend and resume let a post wait for its replay
    // without holding one of the pool's threads.
    daemon_ = MHD_start_daemon(
        MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG, 0, nullptr,
        nullptr, &Handlers::access, this, MHD_OPTION_LISTEN_SOCKET, listening, MHD_OPTION_THREAD_POOL_SIZE,
        std::max(1u, limits_.requestThreads), MHD_OPTION_CONNECTION_LIMIT, limits_.connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connectionsPerPeer, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        limits_.requestMemory, MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(limits_.idleTime.count()),
        MHD_OPTION_NOTIFY_CONNECTION, &Handlers::connectionChanged, this, MHD_OPTION_NOTIFY_COMPLETED,
        &Handlers::completed, this, MHD_OPTION_EXTERNAL_LOGGER, &logServerMessage, nullptr, MHD_OPTION_END);
    if (!daemon_) {
      ::close(listening);
      return std::nullopt;
    }
    // With no public URL configured, links point at the host and the port actually bound.
    if (config_.publicUrl.empty()) config_.publicUrl = "http://" + host + ":" + std::to_string(bound);
    return bound;
  }

  void serve() {
    std::unique_lock lock(stateMutex_);
    // `serve` returns only after `stop` has finished.
    stateChanged_.wait(lock, [&] { return stopped_; });
  }

  void stop() {
    {
      std::lock_guard lock(stateMutex_);
      // Only the first `stop` proceeds. A later or concurrent call returns at once, and `serve`
      // still waits for `stopped_`.
      if (stopping_) {
        return;
      }
      stopping_ = true;
    }
    if (daemon_) {
      // Quiescing stops new connections. The daemon hands back the listening socket, and this code
      // closes it.
      const MHD_socket listening = MHD_quiesce_daemon(daemon_);
      if (listening != MHD_INVALID_SOCKET) ::close(listening);
      // Replays stop first, so every suspended post gets its answer (503 for those still waiting)
      // and resumes before the wait below.
      replays_.stop();
      // The requests being answered end, each within the time a request may take.
      const auto until = std::chrono::steady_clock::now() + limits_.requestTime;
      // The wait is capped at one request time; the requests still open after that are cut off by
      // `MHD_stop_daemon`.
      while (activeRequests_ > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      MHD_stop_daemon(daemon_);
      daemon_ = nullptr;
    }
    std::lock_guard lock(stateMutex_);
    stopped_ = true;
    stateChanged_.notify_all();
  }

 private:
  static MHD_Result access(void* self, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char* upload, std::size_t* uploadSize, void** state) {
    return static_cast<Handlers*>(self)->handle(connection, url, method, upload, uploadSize, state);
  }

  static void connectionChanged(void* self, MHD_Connection* connection, void** socketState,
                                MHD_ConnectionNotificationCode code) {
    // The connection's socket context holds its deadline record from start to close.
    auto& deadlines = static_cast<Handlers*>(self)->deadlines_;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      *socketState = deadlines.opened(info ? info->connect_fd : -1);
    } else if (*socketState) {
      deadlines.closed(static_cast<RequestDeadlines::Connection*>(*socketState));
      *socketState = nullptr;
    }
  }

  static void completed(void* self, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    auto* handlers = static_cast<Handlers*>(self);
    // This returns the body budget a post reserved, including for posts that never finished.
    if (const auto* request = static_cast<Request*>(*state)) handlers->bodyBytes_ -= request->held;
    delete static_cast<Request*>(*state);
    *state = nullptr;
    --handlers->activeRequests_;
    // The next request on a kept-alive connection starts its clock when the previous one
    // completes.
    if (RequestDeadlines::Connection* watched = handlers->watched(connection)) handlers->deadlines_.answered(watched);
  }

  RequestDeadlines::Connection* watched(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<RequestDeadlines::Connection*>(info->socket_context) : nullptr;
  }

  MHD_Result handle(MHD_Connection* connection, const std::string& url, const std::string& method,
                    const char* upload, std::size_t* uploadSize, void** state) {
    auto* request = static_cast<Request*>(*state);
    // The first call for a request has no state. Later calls bring body chunks, then a final call
    // with no upload, which can come again after a resume.
    if (!request) {
      request = new Request;
      *state = request;
      ++activeRequests_;
      return begin(connection, *request, url, method);
    }
    if (*uploadSize > 0) {
      // The length was checked against the largest recording when the headers came.
      if (request->body.size() + *uploadSize > maxPostedBytes) return MHD_NO;
      request->body.append(upload, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    {
      // Taken only once the replay thread that set it has let go of the
      // request: the request is deleted soon after its answer is sent.
      std::unique_lock lock(request->mutex);
      if (request->ready) {
        const Answer ready = std::move(*request->ready);
        lock.unlock();
        return send(connection, ready);
      }
    }
    // The clock stops while the post is checked and replayed.
    if (RequestDeadlines::Connection* watchedConnection = watched(connection)) deadlines_.received(watchedConnection);
    return finishPost(connection, *request);
  }

  // The headers are in.
  MHD_Result begin(MHD_Connection* connection, Request& request, const std::string& url, const std::string& method) {
    if (static_cast<std::size_t>(MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr)) >
        limits_.headerLines)
      return send(connection, jsonError(431, "too many header lines"));
    if (method == "POST" && url == "/v1/runs") return beginPost(connection, request);
    // Every other method gets 404.
    if (method != "GET" && method != "HEAD") return send(connection, notFound);
    return get(connection, url);
  }

  // Everything that can refuse a post before its body is read.
  MHD_Result beginPost(MHD_Connection* connection, Request& request) {
    const std::string length = header(connection, "Content-Length");
    // A length is required up front because the body budget is reserved before any byte arrives.
    if (!header(connection, "Transfer-Encoding").empty() || length.empty())
      return send(connection, jsonError(411, "a recording is sent with its length"));
    std::size_t size = 0;
    try {
      std::size_t used = 0;
      size = std::stoull(length, &used);
      // `stoull` stops at the first character it cannot read, so "12abc" is caught here as a bad
      // length.
      if (used != length.size()) throw std::invalid_argument(length);
    } catch (const std::exception&) {
      return send(connection, jsonError(400, "a bad length"));
    }
    if (size > maxPostedBytes) return send(connection, jsonError(413, "the recording is too large"));
    request.authorization = header(connection, "Authorization");
    const std::optional<std::string> token = bearerToken(request.authorization);
    if (!token) return send(connection, jsonError(401, "no installation token"));
    request.peer = peerAddress(connection);
    // The peer is charged first; a post refused by its peer never takes from the token's bucket.
    if (!byPeer_.take(request.peer) || !byToken_.take(*token))
      return send(connection, jsonError(429, "too many runs at once; later"));
    // The bodies being received or waiting for a replay share one budget.
    if (bodyBytes_.fetch_add(size) + size > limits_.bodyMemory) {
      bodyBytes_ -= size;
      return send(connection, jsonError(503, "too many runs at once; later"));
    }
    request.held = size;
    request.posting = true;
    // The body gets room for the declared length, so appends do not grow the string.
    request.body.reserve(size);
    return MHD_YES;
  }

  MHD_Result finishPost(MHD_Connection* connection, Request& request) {
    auto posted = readPostedRun(request.authorization,
                                std::span(reinterpret_cast<const std::uint8_t*>(request.body.data()),
                                          request.body.size()));
    if (const Refusal* refusal = std::get_if<Refusal>(&posted))
      return send(connection, jsonError(static_cast<unsigned>(refusal->status), refusal->error));
    auto run = std::make_shared<PostedRun>(std::move(std::get<PostedRun>(posted)));
    // A run stored before is answered without a replay.
    try {
      // A repeat of a stored game is answered "already stored" without a replay or a count check.
      if (const std::optional<StoredRun> stored = store_.find(run->run.digest))
        return send(connection, runAnswer(RunOutcome{200, *stored, false}, true));
      // `storedRuns` may trail the store by up to `storeCountAge`, so the cap is approximate.
      if (storedRuns() >= limits_.storedRuns) return send(connection, jsonError(503, "the store is full"));
    } catch (const std::exception& error) {
      logError(error.what());
      return send(connection, jsonError(503, "the store is not available"));
    }
    // The bytes and the run are shared with the queued work, so they outlive this call. The string
    // is emptied to release its memory, while `held` stays charged until `completed`.
    auto bytes = std::make_shared<Bytes>(request.body.begin(), request.body.end());
    request.body = std::string();
    // The lock is held across `submit` and the suspension. An answer that arrives before `submit`
    // returns must wait for it, so it cannot resume a connection that is not yet suspended.
    std::unique_lock lock(request.mutex);
    const ReplayQueue::Taken taken = replays_.submit(
        run->run.digest, [this, run, bytes] { return replayAndStore(*run, *bytes); },
        [connection, &request](const RunOutcome& outcome, bool joined) {
          std::lock_guard answered(request.mutex);
          request.ready = runAnswer(outcome, joined);
          // Resuming makes the daemon call `handle` again, which finds `ready` and sends it.
          MHD_resume_connection(connection);
        });
    if (taken == ReplayQueue::Taken::queued) {
      MHD_suspend_connection(connection);
      return MHD_YES;
    }
    lock.unlock();
    // A full queue gives 429; a stopped queue gives 503.
    if (taken == ReplayQueue::Taken::full) return send(connection, jsonError(429, "too many runs to replay; later"));
    return send(connection, jsonError(503, "the service is stopping"));
  }

  // On a replay thread.
  RunOutcome replayAndStore(PostedRun& posted, const Bytes& bytes) {
    const Verdict verdict = verifier_.verify(posted.recording);
    posted.run.verified = verdict.verified;
    posted.run.status = verdict.status;
    // The post time is taken after the replay, when the run is stored.
    posted.run.postedAt = static_cast<std::int64_t>(std::time(nullptr));
    try {
      const auto [stored, added] = store_.add(posted.run, bytes);
      if (added) {
        // `add` reports whether the run is new, so a run that another service stored first is not
        // counted.
        ++knownRuns_;
        logInfo("run " + stored.tag + " of table " + std::to_string(stored.table) + ": " + stored.status);
      }
      return {200, stored, added};
    } catch (const std::exception& error) {
      logError(error.what());
      // The default outcome has status 503, and `runAnswer` turns it into a 503 answer.
      return {};
    }
  }

  static Answer runAnswer(const RunOutcome& outcome, bool joined) {
    if (outcome.status != 200) return jsonError(503, "the store is not available");
    // Only the post that queued a new run gets its verdict. A joined post, or one that lost to an
    // earlier store, reads "already stored".
    const std::string status = outcome.added && !joined ? outcome.run.status : "already stored";
    return {200, "{\"status\":\"" + escapeHtml(status) + "\",\"tag\":\"" + outcome.run.tag + "\"}"};
  }

  // The runs stored, read from the store now and then and counted on between.
  std::int64_t storedRuns() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(countMutex_);
    // The store is also read on the first call, while `countRead_` still holds its default.
    if (now - countRead_ > storeCountAge || countRead_ == std::chrono::steady_clock::time_point{}) {
      knownRuns_ = store_.count();
      countRead_ = now;
    }
    return knownRuns_;
  }

  MHD_Result get(MHD_Connection* connection, const std::string& url) {
    if (url == "/") return send(connection, fromStore([&] { return Answer{200, leaderboard(), "text/html"}; }));
    if (url == "/v1/art") {
      if (!art_) return send(connection, notFound);
      return send(connection, {200, art_->describe(config_.publicUrl), "text/plain"});
    }
    if (url.starts_with("/v1/art/")) {
      // The 8 characters of "/v1/art/" are dropped. `isPictureFileName` decides which names may
      // reach the folder.
      const std::string name = url.substr(8);
      if (!config_.artFolder || !isPictureFileName(name)) return send(connection, notFound);
      return sendFile(connection, *config_.artFolder / name, "image/png");
    }
    if (url == "/v1/tiltmania") {
      if (!config_.gameFiles) return send(connection, notFound);
      return send(connection, {200, config_.publicUrl + "/v1/tiltmania.zip\n", "text/plain"});
    }
    if (url == "/v1/tiltmania.zip") {
      if (!config_.gameFiles) return send(connection, notFound);
      return sendFile(connection, *config_.gameFiles, "application/zip");
    }
    if (url == "/v1/release") {
      if (!config_.releaseFile) return send(connection, notFound);
      return sendFile(connection, *config_.releaseFile, "text/plain");
    }
    if (url.starts_with("/table/")) {
      const std::optional<std::int32_t> table = tableNumber(url.substr(7));
      if (!table) return send(connection, notFound);
      return send(connection, fromStore([&] {
                    return Answer{200, tablePage(*table, store_.best(*table, tablePageRows)), "text/html"};
                  }));
    }
    if (url.starts_with("/runs/") && url.ends_with(".rpl")) {
      // "/runs/" is 6 characters and ".rpl" is 4: "/runs/0123456789abcdef.rpl" has 26, leaving a
      // 16-digit tag.
      const std::string tag = url.substr(6, url.size() - 10);
      if (!isTag(tag)) return send(connection, notFound);
      std::optional<Bytes> bytes;
      const Answer failed = fromStore([&] {
        bytes = store_.recording(tag);
        // `notFound` is used only when there are no bytes. A store that throws leaves `failed` as
        // 503.
        return notFound;
      });
      if (!bytes) return send(connection, failed);
      return send(connection, {200, std::string(bytes->begin(), bytes->end()), "application/octet-stream"},
                  "attachment; filename=\"" + tag + ".rpl\"");
    }
    return send(connection, notFound);
  }

  std::string leaderboard() {
    std::vector<std::vector<StoredRun>> tables;
    for (std::int32_t table = 1; table <= 4; ++table) tables.push_back(store_.best(table, leaderboardRows));
    return leaderboardPage(tables);
  }

  // A store that fails answers 503: the sender keeps its run and tries later.
  template <typename Work>
  Answer fromStore(Work work) {
    try {
      return work();
    } catch (const std::exception& error) {
      logError(error.what());
      return jsonError(503, "the store is not available");
    }
  }

  MHD_Result send(MHD_Connection* connection, const Answer& answer, const std::string& disposition = {}) {
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    return queue(connection, response, answer.status, answer.type, disposition);
  }

  // Files are sent from the disk as the client reads them.
  MHD_Result sendFile(MHD_Connection* connection, const std::filesystem::path& path, const char* type) {
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (file >= 0) ::close(file);
      return send(connection, notFound);
    }
    MHD_Response* response = MHD_create_response_from_fd(static_cast<std::uint64_t>(status.st_size), file);
    // When a response is made, the daemon owns the descriptor from then on; it is closed here only
    // when none was made.
    if (!response) ::close(file);
    return queue(connection, response, 200, type, {});
  }

  MHD_Result queue(MHD_Connection* connection, MHD_Response* response, unsigned status, const char* type,
                   const std::string& disposition) {
    if (!response) return MHD_NO;
    // Every queued answer stops the clock, including GETs answered as their headers arrive.
    if (RequestDeadlines::Connection* watchedConnection = watched(connection)) deadlines_.received(watchedConnection);
    MHD_add_response_header(response, "Content-Type", type);
    if (!disposition.empty()) MHD_add_response_header(response, "Content-Disposition", disposition.c_str());
    // While stopping, clients are told not to reuse the connection.
    if (stopping()) MHD_add_response_header(response, "Connection", "close");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    // The daemon keeps the queued response, so this call only drops this code's reference.
    MHD_destroy_response(response);
    return queued;
  }

  bool stopping() {
    std::lock_guard lock(stateMutex_);
    return stopping_;
  }

  ServiceConfig config_;
  const ServiceLimits limits_;
  RunStore& store_;
  RunVerifier& verifier_;
  std::optional<ArtCatalog> art_;
  RateLimiter byToken_;
  RateLimiter byPeer_;
  RequestDeadlines deadlines_;
  ReplayQueue replays_;
  MHD_Daemon* daemon_ = nullptr;
  // A request counts from its first `handle` call until `completed`; `stop` waits on this count.
  std::atomic<int> activeRequests_{0};
  std::atomic<std::size_t> bodyBytes_{0};

  std::mutex countMutex_;
  // This is atomic because replay threads increment it without `countMutex_`.
  std::atomic<std::int64_t> knownRuns_{0};
  std::chrono::steady_clock::time_point countRead_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  // `stopping_` blocks a second `stop`, and `stopped_` releases `serve`; both are read under
  // `stateMutex_`.
  bool stopping_ = false;
  bool stopped_ = false;
};

Service::Service(ServiceConfig config, RunStore& store, RunVerifier& verifier)
    : handlers_(std::make_unique<Handlers>(std::move(config), store, verifier)) {}

Service::~Service() = default;

std::optional<int> Service::bind(const std::string& host, int port) { return handlers_->start(host, port); }

void Service::serve() { handlers_->serve(); }

void Service::stop() { handlers_->stop(); }

}  // namespace lumen
