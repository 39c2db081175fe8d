#pragma once
// The online service the game talks to: takes runs (POST /v1/runs), offers a
// picture set, the game's files and the newest release, and shows the
// leaderboard pages and the stored recordings.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "server/run_store.h"
#include "server/run_verifier.h"

namespace lumen {

struct ServiceConfig {
  // How clients reach this service, the base of the addresses it hands out;
  // empty for the address it is bound to.
  std::string publicUrl;
  std::optional<std::filesystem::path> artFolder;  // PNG pictures, and version.txt with the set's version
  std::optional<std::filesystem::path> gameFiles;  // the zip archive of the game's files
  std::optional<std::filesystem::path> releaseFile;  // the release description, served as it is
};

class Service {
 public:
  Service(ServiceConfig config, RunStore& store, RunVerifier& verifier);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Binds; port 0 takes a free one. The port bound, or nothing.
  // Call once, before `serve`.
  std::optional<int> bind(const std::string& host, int port);
  // Answers requests until `stop`; requests being answered are finished first.
  void serve();
  void stop();

 private:
  class Handlers;
  std::unique_ptr<Handlers> handlers_;
};

// The set description for the pictures in `folder`, with addresses under `publicUrl`.
std::string describeArtFolder(const std::filesystem::path& folder, const std::string& publicUrl);

}  // namespace lumen
