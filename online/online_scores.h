#pragma once
// Finished games go to the online score service through an outbox: a saved
// recording is copied into replays/outbox, and a sending pass on its own
// thread posts every recording waiting there. A file leaves the outbox only
// when the service took it or refused it for good; offline, busy or at a
// wrong address, it waits for the next pass.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace lumen {

// ".RPL" in any letter case; anything from a ":" on is not part of the name.
bool isRecordingFile(const std::filesystem::path& path);

// The 64 hexadecimal digits in `online.txt` of the per-user folder, made and
// kept there (readable by this user only) when missing or unusable.
std::string installToken(const std::filesystem::path& userFolder);

// Whether a status means the service will never take this file (it judged
// the file itself); addresses that are wrong, tokens not accepted and every
// failure of the service keep the file for a later pass.
bool isRefusalForGood(std::int32_t status);

// One pass over the outbox, on the calling thread.
void sendOutbox(const std::filesystem::path& userFolder);

class OnlineScores {
 public:
  explicit OnlineScores(std::filesystem::path userFolder);
  ~OnlineScores();
  OnlineScores(const OnlineScores&) = delete;
  OnlineScores& operator=(const OnlineScores&) = delete;

  // Copies a saved recording into the outbox, replacing one of the same name.
  void queue(const std::filesystem::path& recording);
  // Starts a sending pass unless one is running.
  void start();

 private:
  struct Shared {
    std::atomic<bool> busy{false};
  };
  std::filesystem::path userFolder_;
  std::thread thread_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace lumen
