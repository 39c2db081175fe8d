#pragma once
// The online service the game talks to: takes runs (POST /v1/runs), offers a
// picture set, the game's files and the newest release, and shows the
// leaderboard pages and the stored recordings.
//
// It stands on the open internet without a proxy in front, so it holds its
// own limits: what one peer, one connection and one request may take, and
// how many runs may wait for a replay.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/art_catalog.h"
#include "server/rate_limiter.h"
#include "server/run_store.h"
#include "server/run_verifier.h"

namespace lumen {

struct ServiceLimits {
  unsigned connections = 1000;        // open at once
  unsigned connectionsPerPeer = 64;   // open at once from one address (players behind one router share it)
  std::size_t requestMemory = 32768;  // a request's line and headers, and its read buffer
  std::size_t bodyMemory = std::size_t{64} << 20;  // posted runs held at once; more are answered 503
  std::size_t headerLines = 64;
  std::chrono::seconds requestTime{20};  // to send a whole request
  std::chrono::seconds idleTime{10};     // a connection that sends and reads nothing is closed
  unsigned requestThreads = 4;
  unsigned replayThreads = 1;
  std::size_t replayQueue = 16;  // runs waiting for a replay; more are answered 429
  RateLimit postsPerToken{10, 60};
  RateLimit postsPerPeer{60, 600};
  std::int64_t storedRuns = 1000000;  // beyond this, new runs are answered 503
};

struct ServiceConfig {
  // How clients reach this service, the base of the addresses it hands out;
  // empty for the address it is bound to.
  std::string publicUrl;
  std::optional<std::filesystem::path> artFolder;  // PNG pictures, and version.txt with the set's version
  std::optional<std::filesystem::path> gameFiles;  // the zip archive of the game's files
  std::optional<std::filesystem::path> releaseFile;  // the release description, served as it is
  ServiceLimits limits = {};
};

class Service {
 public:
  Service(ServiceConfig config, RunStore& store, RunVerifier& verifier);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds and starts answering; port 0 takes a free one. The port bound, or
  // nothing. Call once.
  std::optional<int> bind(const std::string& host, int port);
  // Returns once `stop` has ended the service.
  void serve();
  // Takes no new connections, lets the replays under way and the requests
  // being answered finish, answers 503 to runs still waiting for a replay,
  // and closes the rest.
  void stop();

 private:
  class Handlers;
  std::unique_ptr<Handlers> handlers_;
};

}  // namespace lumen
