#pragma once
// What the online tests talk to: the real service in this process on
// 127.0.0.1, and a scripted server that misbehaves on purpose (hangs, cuts a
// body short, closes, drips, redirects).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "online/prompt_screens.h"
#include "replay/recording.h"
#include "server/run_verifier.h"
#include "server/service.h"
#include "server/sqlite_store.h"
#include "support/test_support.h"

namespace lumen::test {

// A finished one-player game whose score and initials tell it apart.
Recording sampleRun(std::uint64_t score, std::string_view initials = "ABC", std::uint8_t table = 0);

// Sets LUMEN_API for the life of the object.
class ServiceAddress {
 public:
  explicit ServiceAddress(const std::string& base);
  ~ServiceAddress();
  ServiceAddress(const ServiceAddress&) = delete;
  ServiceAddress& operator=(const ServiceAddress&) = delete;
};

// Verifies every run: the service's stand-in for a replay that agrees.
class AgreeingVerifier final : public RunVerifier {
 public:
  Verdict verify(const Recording&) override { return {true, "verified"}; }
};

// The service on a free loopback port, answering on its own thread.
class LocalService {
 public:
  LocalService(ServiceConfig config, RunStore& store, RunVerifier& verifier);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;
  const std::string& base() const { return base_; }

 private:
  std::unique_ptr<Service> service_;
  std::thread thread_;
  std::string base_;
};

// What the scripted server does with each request, in turn (the last one repeats).
struct Act {
  enum Kind { answer, hang, close, cut, drip };
  Kind kind = answer;
  std::string response;  // the raw HTTP answer
  std::size_t cutAfter = 0;  // bytes sent before closing (cut)
  std::chrono::milliseconds dripPause{0};  // between bytes (drip)
};

Act answering(std::string response);
Act hanging();
Act closing();
Act cutting(std::string response, std::size_t after);
Act dripping(std::string response, std::chrono::milliseconds pause);

// An HTTP answer with the given status line number and body.
std::string rawAnswer(int status, const std::string& body, const std::string& extraHeaders = "");

class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<Act> acts, const std::string& host = "127.0.0.1");
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string base() const;
  int requestCount() const { return requests_.load(); }
  // The request texts received (head and body).
  std::vector<std::string> requests() const;

 private:
  void serve();
  void handle(int connection, const Act& act);

  std::vector<Act> acts_;
  std::string host_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::thread thread_;
};

// Answers prompts from a list (then NO), and reports the events it is given.
class ScriptedScreens final : public PromptScreens {
 public:
  std::vector<bool> answers;
  std::vector<std::vector<std::string>> asked;
  // Returned by pollEvents once the busy screen has been shown this often.
  int eventAfterBusy = -1;
  PromptEvent event = PromptEvent::none;
  int busyShown = 0;
  std::vector<std::string> busyTitles;

  bool askYesNo(const std::vector<std::string>& lines) override;
  void showBusy(double seconds, std::string_view title, std::string_view second) override;
  PromptEvent pollEvents() override;
};

std::string textOf(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> bytesOf(std::string_view text);

}  // namespace lumen::test
