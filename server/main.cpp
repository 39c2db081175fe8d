// tiltmania-server: the online service of the game.
//   tiltmania-server [--listen HOST:PORT] [--store DIR | --postgres CONNINFO] [--data FOLDER]
//                    [--art DIR] [--game-files ZIP] [--release FILE] [--public-url URL] [LIMIT VALUE]...
// The limits and their defaults are listed by the usage text.
//   tiltmania-server --version
// Stops cleanly on SIGTERM or SIGINT: answers being given are finished, and
// every run that was answered is in the store.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <string>
#include <thread>

#include "base/log.h"
#include "online/release.h"
#include "server/postgres_store.h"
#include "server/replay_verifier.h"
#include "server/service.h"
#include "server/sqlite_store.h"

namespace {

constexpr const char* usage =
    "usage: tiltmania-server [--listen HOST:PORT] [--store DIR | --postgres CONNINFO] [--data FOLDER]\n"
    "                        [--art DIR] [--game-files ZIP] [--release FILE] [--public-url URL]\n"
    "                        [LIMIT VALUE]...\n"
    "       tiltmania-server --version\n"
    "limits (default):\n"
    "  --replay-threads N        runs replayed at once (1)\n"
    "  --replay-queue N          runs waiting for a replay; more are answered 429 (16)\n"
    "  --token-rate BURST/HOUR   runs one installation may post (10/60)\n"
    "  --peer-rate BURST/HOUR    runs one address may post (60/600)\n"
    "  --max-runs N              runs stored; more are answered 503 (1000000)\n"
    "  --connections N           connections open at once (1000)\n"
    "  --peer-connections N      connections open at once from one address (64)\n"
    "  --request-seconds N       time to send a whole request (20)\n"
    "  --idle-seconds N          a silent connection is closed after this (10)\n"
    "  --header-lines N          header lines of one request (64)\n"
    "  --request-memory BYTES    a request's line, headers and read buffer (32768)\n"
    "  --body-memory BYTES       posted runs held at once, received or waiting (67108864)\n"
    "  --request-threads N       threads answering requests (4)\n";

// Settings gathered from the command line before anything is opened. Each default stands unless
// its option is given.
struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  // The folder for the SQLite store, used only when no PostgreSQL connection text is given.
  std::string storeFolder = "runs";
  std::string postgres;
  std::string dataFolder;
  lumen::ServiceConfig config;
};

// Splits at the last colon, so the host part may itself contain colons. "localhost:8080" gives
// host "localhost" and port 8080, while ":80", "host:" and "host:80x" are refused. Port 0 is
// accepted, and the log then prints whatever port bind returns.
bool parseListen(const std::string& text, ServerOptions& options) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  try {
    std::size_t used = 0;
    const int port = std::stoi(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1 || port < 0 || port > 65535) return false;
    options.host = text.substr(0, colon);
    options.port = port;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// A whole decimal number from 1 to `most`.
std::optional<std::uint64_t> positive(const std::string& text, std::uint64_t most) {
  // Allowing at most 12 digits keeps stoull from overflowing. "0", "+5" and "1e3" are refused,
  // while "600" with most 3600 passes.
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::uint64_t value = std::stoull(text);
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

// "BURST/HOUR".
bool parseRate(const std::string& text, lumen::RateLimit& rate) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  const auto burst = positive(text.substr(0, slash), 1000000);
  const auto perHour = positive(text.substr(slash + 1), 100000000);
  if (!burst || !perHour) return false;
  rate = {static_cast<double>(*burst), static_cast<double>(*perHour)};
  return true;
}

bool parseLimit(const std::string& name, const std::string& value, lumen::ServiceLimits& limits) {
  if (name == "--token-rate") return parseRate(value, limits.postsPerToken);
  if (name == "--peer-rate") return parseRate(value, limits.postsPerPeer);
  // Time limits take 1 to 3600 seconds. A refused value leaves the field unchanged and fails the
  // whole parse.
  const auto seconds = [&](std::chrono::seconds& target) {
    const auto n = positive(value, 3600);
    if (n) target = std::chrono::seconds(*n);
    return n.has_value();
  };
  if (name == "--request-seconds") return seconds(limits.requestTime);
  if (name == "--idle-seconds") return seconds(limits.idleTime);
  // Casts the checked value to the field's own type, so one lambda serves fields of any integer
  // type.
  const auto number = [&](auto& target, std::uint64_t most) {
    const auto n = positive(value, most);
    if (n) target = static_cast<std::remove_reference_t<decltype(target)>>(*n);
    return n.has_value();
  };
  if (name == "--replay-threads") return number(limits.replayThreads, 256);
  if (name == "--replay-queue") return number(limits.replayQueue, 100000);
  if (name == "--max-runs") return number(limits.storedRuns, 1000000000000);
  if (name == "--connections") return number(limits.connections, 100000);
  if (name == "--peer-connections") return number(limits.connectionsPerPeer, 100000);
  if (name == "--header-lines") return number(limits.headerLines, 10000);
  if (name == "--request-memory") return number(limits.requestMemory, 16u << 20);
  if (name == "--body-memory") return number(limits.bodyMemory, std::uint64_t{1} << 40);
  if (name == "--request-threads") return number(limits.requestThreads, 256);
  // Any other option name is a usage error.
  return false;
}

// Options come strictly as name-value pairs. A trailing name without a value, or any unknown name,
// refuses the whole command line. A repeated option keeps its last value.
bool parseOptions(int argc, char** argv, ServerOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (name == "--listen") {
      if (!parseListen(value, options)) return false;
    } else if (name == "--store") {
      options.storeFolder = value;
    } else if (name == "--postgres") {
      options.postgres = value;
    } else if (name == "--data") {
      options.dataFolder = value;
    } else if (name == "--art") {
      options.config.artFolder = value;
    } else if (name == "--game-files") {
      options.config.gameFiles = value;
    } else if (name == "--release") {
      options.config.releaseFile = value;
    } else if (name == "--public-url") {
      options.config.publicUrl = value;
    } else if (!parseLimit(name, value, options.config.limits)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // --version is recognised only as the sole argument.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tiltmania-server %s\n", lumen::programVersion().c_str());
    return 0;
  }
  ServerOptions options;
  // A bad command line prints the usage to stderr and exits with status 2, before any store or
  // socket is opened.
  if (!parseOptions(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  // The signals are taken by one waiting thread; every other thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // Blocking before any thread is created means every later thread inherits the mask. SIGTERM and
  // SIGINT then reach only the sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a closed connection then fails with an error instead of ending the process.
  signal(SIGPIPE, SIG_IGN);
  try {
    std::unique_ptr<lumen::RunStore> store;
    // A PostgreSQL connection text wins over --store when both are given.
    if (!options.postgres.empty()) {
      store = std::make_unique<lumen::PostgresStore>(options.postgres);
    } else {
      store = std::make_unique<lumen::SqliteStore>(options.storeFolder);
    }
    // Runs are replayed on the table programs of --data; without them they
    // are kept unverified.
    std::unique_ptr<lumen::RunVerifier> verifier;
    if (!options.dataFolder.empty()) {
      verifier = std::make_unique<lumen::ReplayVerifier>(options.dataFolder);
      lumen::logInfo("runs are replayed on the table programs in " + options.dataFolder);
    } else {
      verifier = std::make_unique<lumen::NoReplayVerifier>();
    }
    // The store and verifier are declared before the service, so they outlive it.
    lumen::Service service(options.config, *store, *verifier);
    const std::optional<int> port = service.bind(options.host, options.port);
    // A failed bind exits with status 1 before the stopper thread exists.
    if (!port) {
      lumen::logError("cannot listen on " + options.host + ":" + std::to_string(options.port));
      return 1;
    }
    lumen::logInfo("listening on " + options.host + ":" + std::to_string(*port));
    // Waits for the first SIGTERM or SIGINT, then calls service.stop. Main joins this thread only
    // after serve returns, so the final count is logged after the stop.
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      lumen::logInfo(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
      service.stop();
    });
    service.serve();
    stopper.join();
    lumen::logInfo("stopped with " + std::to_string(store->count()) + " runs stored");
    return 0;
  } catch (const std::exception& error) {
    lumen::logError(error.what());
    return 1;
  }
}
