#include "server/service.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <ctime>

#include "base/log.h"
#include "data/sha256.h"
#include "server/leaderboard.h"
#include "server/requests.h"

namespace lumen {
namespace {

constexpr std::int32_t leaderboardRows = 10;
constexpr std::int32_t tablePageRows = 100;

bool isPictureFileName(const std::string& name) {
  if (name.size() <= 4 || name.size() > 68 || !name.ends_with(".png")) return false;
  return std::all_of(name.begin(), name.end() - 4,
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

void answerJson(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body, "application/json");
}

void answerFile(httplib::Response& response, const std::filesystem::path& path, const char* type) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes) {
    response.status = 404;
    return;
  }
  response.set_content(std::string(bytes->begin(), bytes->end()), type);
}

}  // namespace

std::string describeArtFolder(const std::filesystem::path& folder, const std::string& publicUrl) {
  std::string version = "1";
  if (std::optional<Bytes> text = readFile(folder / "version.txt")) {
    version.assign(text->begin(), text->end());
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
      version.pop_back();
  }
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (isPictureFileName(name) && it->is_regular_file()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::string text = "version " + version + "\nformat 1\n";
  for (const std::string& name : names) {
    const std::optional<Bytes> bytes = readFile(folder / name);
    if (!bytes) continue;
    text += sha256Hex(*bytes) + " " + std::to_string(bytes->size()) + " " + name + " " + publicUrl + "/v1/art/" +
            name + "\n";
  }
  return text;
}

class Service::Handlers {
 public:
  Handlers(ServiceConfig config, RunStore& store, RunVerifier& verifier)
      : config_(std::move(config)), store_(store), verifier_(verifier) {
    server_.set_payload_max_length(maxPostedBytes);
    server_.set_read_timeout(10, 0);
    server_.set_write_timeout(10, 0);
    server_.set_keep_alive_max_count(1);
    server_.Post("/v1/runs", [this](const httplib::Request& q, httplib::Response& a) { postRun(q, a); });
    server_.Get("/v1/art", [this](const httplib::Request&, httplib::Response& a) { artSet(a); });
    server_.Get(R"(/v1/art/([a-z0-9_]{1,64}\.png))", [this](const httplib::Request& q, httplib::Response& a) {
      if (!config_.artFolder) return void(a.status = 404);
      answerFile(a, *config_.artFolder / q.matches[1].str(), "image/png");
    });
    server_.Get("/v1/tiltmania", [this](const httplib::Request&, httplib::Response& a) {
      if (!config_.gameFiles) return void(a.status = 404);
      a.set_content(config_.publicUrl + "/v1/tiltmania.zip\n", "text/plain");
    });
    server_.Get("/v1/tiltmania.zip", [this](const httplib::Request&, httplib::Response& a) {
      if (!config_.gameFiles) return void(a.status = 404);
      answerFile(a, *config_.gameFiles, "application/zip");
    });
    server_.Get("/v1/release", [this](const httplib::Request&, httplib::Response& a) {
      if (!config_.releaseFile) return void(a.status = 404);
      answerFile(a, *config_.releaseFile, "text/plain");
    });
    server_.Get("/", [this](const httplib::Request&, httplib::Response& a) { leaderboard(a); });
    server_.Get(R"(/table/([^/]+))", [this](const httplib::Request& q, httplib::Response& a) {
      const std::optional<std::int32_t> table = tableNumber(q.matches[1].str());
      if (!table) return void(a.status = 404);
      withStore(a, [&] { a.set_content(tablePage(*table, store_.best(*table, tablePageRows)), "text/html"); });
    });
    server_.Get(R"(/runs/([^/]+)\.rpl)", [this](const httplib::Request& q, httplib::Response& a) {
      const std::string tag = q.matches[1].str();
      if (!isTag(tag)) return void(a.status = 404);
      withStore(a, [&] {
        const std::optional<Bytes> bytes = store_.recording(tag);
        if (!bytes) return void(a.status = 404);
        a.set_header("Content-Disposition", "attachment; filename=\"" + tag + ".rpl\"");
        a.set_content(std::string(bytes->begin(), bytes->end()), "application/octet-stream");
      });
    });
  }

  httplib::Server server_;
  ServiceConfig config_;
  // A stop that comes while serving begins still ends it.
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopping_{false};

 private:
  // A store that fails answers 503: the sender keeps its run and tries later.
  template <typename Work>
  void withStore(httplib::Response& response, Work work) {
    try {
      work();
    } catch (const std::exception& error) {
      logError(error.what());
      answerJson(response, 503, "{\"error\":\"the store is not available\"}");
    }
  }

  void postRun(const httplib::Request& request, httplib::Response& response) {
    const std::string& body = request.body;
    auto posted = readPostedRun(request.get_header_value("Authorization"),
                                std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
    if (const Refusal* refusal = std::get_if<Refusal>(&posted)) {
      return answerJson(response, refusal->status, "{\"error\":\"" + escapeHtml(refusal->error) + "\"}");
    }
    PostedRun& run = std::get<PostedRun>(posted);
    const Verdict verdict = verifier_.verify(run.recording);
    run.run.verified = verdict.verified;
    run.run.status = verdict.status;
    run.run.postedAt = static_cast<std::int64_t>(std::time(nullptr));
    withStore(response, [&] {
      const auto [stored, added] = store_.add(run.run, Bytes(body.begin(), body.end()));
      const std::string status = added ? stored.status : "already stored";
      if (added) logInfo("run " + stored.tag + " of table " + std::to_string(stored.table) + ": " + stored.status);
      answerJson(response, 200, "{\"status\":\"" + escapeHtml(status) + "\",\"tag\":\"" + stored.tag + "\"}");
    });
  }

  void artSet(httplib::Response& response) {
    if (!config_.artFolder) return void(response.status = 404);
    response.set_content(describeArtFolder(*config_.artFolder, config_.publicUrl), "text/plain");
  }

  void leaderboard(httplib::Response& response) {
    withStore(response, [&] {
      std::vector<std::vector<StoredRun>> tables;
      for (std::int32_t table = 1; table <= 4; ++table) tables.push_back(store_.best(table, leaderboardRows));
      response.set_content(leaderboardPage(tables), "text/html");
    });
  }

  RunStore& store_;
  RunVerifier& verifier_;
};

Service::Service(ServiceConfig config, RunStore& store, RunVerifier& verifier)
    : handlers_(std::make_unique<Handlers>(std::move(config), store, verifier)) {}

Service::~Service() = default;

std::optional<int> Service::bind(const std::string& host, int port) {
  const int bound = port == 0 ? handlers_->server_.bind_to_any_port(host) : handlers_->server_.bind_to_port(host, port)
                                                                                  ? port
                                                                                  : -1;
  if (bound <= 0) return std::nullopt;
  if (handlers_->config_.publicUrl.empty())
    handlers_->config_.publicUrl = "http://" + host + ":" + std::to_string(bound);
  return bound;
}

void Service::serve() {
  handlers_->serving_ = true;
  if (!handlers_->stopping_) handlers_->server_.listen_after_bind();
}

void Service::stop() {
  handlers_->stopping_ = true;
  if (handlers_->serving_) {
    for (int i = 0; i < 1000 && !handlers_->server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  handlers_->server_.stop();
}

}  // namespace lumen
