// tiltmania-server: the online service of the game.
//   tiltmania-server [--listen HOST:PORT] [--store DIR | --postgres CONNINFO] [--data FOLDER]
//                    [--art DIR] [--game-files ZIP] [--release FILE] [--public-url URL]
//   tiltmania-server --version
// Stops cleanly on SIGTERM or SIGINT: answers being given are finished, and
// every run that was answered is in the store.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>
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
    "       tiltmania-server --version\n";

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string storeFolder = "runs";
  std::string postgres;
  std::string dataFolder;
  lumen::ServiceConfig config;
};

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
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tiltmania-server %s\n", lumen::programVersion().c_str());
    return 0;
  }
  ServerOptions options;
  if (!parseOptions(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  // The signals are taken by one waiting thread; every other thread blocks them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  try {
    std::unique_ptr<lumen::RunStore> store;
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
    lumen::Service service(options.config, *store, *verifier);
    const std::optional<int> port = service.bind(options.host, options.port);
    if (!port) {
      lumen::logError("cannot listen on " + options.host + ":" + std::to_string(options.port));
      return 1;
    }
    lumen::logInfo("listening on " + options.host + ":" + std::to_string(*port));
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&stopSignals, &signal);
      lumen::logInfo(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
      service.stop();
    });
    service.serve();
    // serve() also ends when the listening socket fails: wake the waiting thread.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    lumen::logInfo("stopped with " + std::to_string(store->count()) + " runs stored");
    return 0;
  } catch (const std::exception& error) {
    lumen::logError(error.what());
    return 1;
  }
}
