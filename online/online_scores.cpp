/*
 * Keeps the installation token and runs the outbox of finished recordings. queue turns away a game
 * continued from another recording, then copies the recording into the outbox under a ".part" name
 * and renames it there. start runs sendOutbox on one background thread, and the shared busy flag
 * keeps a second pass from starting. sendOutbox posts each waiting file in name order with the
 * token as a bearer credential. It deletes what the service took or refused for good, and stops
 * the whole pass at the first failed transfer or temporary refusal, so the rest wait.
 */
#include "online/online_scores.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "online/http.h"
#include "online/zip.h"
#include "replay/recording.h"

namespace lumen {
namespace {

// The length read back from online.txt and the length of a new token alike; bytes in the file past
// the first 64 are ignored.
constexpr std::size_t tokenLength = 64;

std::filesystem::path outboxFolder(const std::filesystem::path& userFolder) {
  return userFolder / "replays" / "outbox";
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The token is a secret: its file is made readable by this user only, under
// a temporary name first so a reader never sees half of it. On Windows the
// per-user folder is the user's own already.
void writeTokenFile(const std::filesystem::path& path, const std::string& token) {
#ifdef _WIN32
  writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(token.data()), token.size()));
#else
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  // The 0600 mode only applies when the file is created, so the fchmod below also narrows a ".tmp"
  // left from an earlier run.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // On any failure the token is just not kept: installToken still returns it, and a later call
  // finds no usable file and makes a new one.
  if (fd < 0) return;
  const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size()) &&
                       ::fsync(fd) == 0;
  ::close(fd);
  std::error_code error;
  // Renamed into place only after the whole token was written and synced; otherwise the temporary
  // file is removed and any earlier online.txt stays.
  if (written) std::filesystem::rename(temporary, path, error);
  if (!written || error) std::filesystem::remove(temporary, error);
#endif
}

std::string shown(const std::string& text) { return printableEntryName(text); }

// A game the player took over from someone's recording is not theirs to
// send: the recording it continues holds its start and first part.
bool continuesAnother(std::span<const std::uint8_t> bytes) {
  // Bytes that do not parse as a recording count as the player's own and are sent.
  const std::optional<Recording> recording = Recording::parse(bytes);
  return recording && recording->takeOverFrame();
}

}  // namespace

bool isRecordingFile(const std::filesystem::path& path) {
  std::string name = pathText(path.filename());
  // "GAME.rpl:x" is judged as "GAME.rpl". A copy in progress, "GAME.rpl.part", ends in ".part" and
  // is not a recording file.
  name = name.substr(0, name.find(':'));
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".RPL";
}

std::string installToken(const std::filesystem::path& userFolder) {
  const std::filesystem::path path = userFolder / "online.txt";
  // Only the first 64 bytes count, and upper-case hex digits are kept as read.
  if (std::optional<Bytes> kept = readFile(path); kept && kept->size() >= tokenLength) {
    const std::string token(kept->begin(), kept->begin() + tokenLength);
    if (std::all_of(token.begin(), token.end(), isHexDigit)) return token;
  }
  std::random_device source;
  std::string token;
  // Each draw of random_device gives one hex digit from its low 4 bits.
  for (std::size_t i = 0; i < tokenLength; ++i) token += "0123456789abcdef"[source() & 15];
  writeTokenFile(path, token);
  return token;
}

bool isRefusalForGood(std::int32_t status) {
  // Nothing outside 4xx is for good: 1xx, 3xx and 5xx leave the file for a later pass.
  if (status < 400 || status >= 500) return false;
  switch (status) {
    case 401:  // the token was not accepted: the service's keys may change back
    case 404:  // a wrong address, not a judgement of the file
    case 407:
    case 408:
    case 421:
    case 425:
    case 429:
      return false;
    default:
      return true;
  }
}

void sendOutbox(const std::filesystem::path& userFolder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // A missing outbox folder sets `error` on construction, so the loop never runs and the pass ends
  // empty.
  for (std::filesystem::directory_iterator it(outboxFolder(userFolder), error), end; !error && it != end;
       it.increment(error)) {
    if (isRecordingFile(it->path()) && it->is_regular_file(error)) files.push_back(it->path());
  }
  if (files.empty()) return;
  // Sorting by path fixes the order of sending; with the early returns below, one file that must
  // wait also holds back every file after it.
  std::sort(files.begin(), files.end());
  const std::string url = serviceBase() + "/v1/runs";
  // One token for the whole pass; on the first pass installToken may create it here.
  const std::vector<std::string> headers = {"Authorization: Bearer " + installToken(userFolder),
                                            "Content-Type: application/octet-stream"};
  for (const std::filesystem::path& file : files) {
    const std::string name = pathText(file.filename());
    const std::optional<Bytes> bytes = readFile(file);
    // An unreadable file is left in the outbox and skipped.
    if (!bytes) continue;
    if (continuesAnother(*bytes)) {
      logInfo("online scores: " + name + " continues another recording; not sent");
      std::filesystem::remove(file, error);
      continue;
    }
    std::string reason;
    const std::optional<HttpResponse> answer = httpPost(url, *bytes, headers, &reason);
    if (!answer) {
      logInfo("online scores: " + name + " not sent (" + reason + "); it will be tried again");
      // A transfer that failed ends the pass, and this file and the rest stay for the next one.
      return;
    }
    if (answer->status >= 200 && answer->status <= 299) {
      logInfo("online scores: " + name + " sent, as " + shown(jsonField(answer->body, "tag")) + "; " +
              shown(jsonField(answer->body, "status")));
    } else if (isRefusalForGood(answer->status)) {
      logInfo("online scores: " + name + " refused: " + shown(jsonField(answer->body, "error")));
    } else {
      logInfo("online scores: " + name + " not taken now (" + std::to_string(answer->status) + "); later");
      return;
    }
    // Reached only after a 2xx answer or a refusal for good.
    std::filesystem::remove(file, error);
  }
}

OnlineScores::OnlineScores(std::filesystem::path userFolder)
    : userFolder_(std::move(userFolder)), shared_(std::make_shared<Shared>()) {}

OnlineScores::~OnlineScores() {
  if (!thread_.joinable()) return;
  // A running pass is detached rather than waited for; the thread holds its own copy of `shared_`
  // and of the folder, so nothing it uses dies with this object.
  if (shared_->busy) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void OnlineScores::queue(const std::filesystem::path& recording) {
  // A recording that cannot be read is not checked here; the copy goes ahead and sendOutbox checks
  // it again.
  if (const std::optional<Bytes> bytes = readFile(recording); bytes && continuesAnother(*bytes)) {
    logInfo("online scores: " + pathText(recording.filename()) + " continues another recording; not sent");
    return;
  }
  const std::filesystem::path folder = outboxFolder(userFolder_);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // Copied under a name a pass does not send, then renamed: a running pass
  // never posts half a file.
  std::filesystem::path partial = folder / recording.filename();
  partial += ".part";
  // Overwriting also replaces a ".part" left from an earlier failed copy.
  if (!error) std::filesystem::copy_file(recording, partial, std::filesystem::copy_options::overwrite_existing, error);
  if (!error) std::filesystem::rename(partial, folder / recording.filename(), error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    logError("online scores: cannot keep " + pathText(recording) + " to send: " + error.message());
  }
}

void OnlineScores::start() {
  // The exchange tests and sets busy in one step, so two calls cannot both start a pass.
  if (shared_->busy.exchange(true)) return;
  // A finished thread still has to be joined before `thread_` is assigned: assigning to a joinable
  // std::thread calls std::terminate.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([folder = userFolder_, shared = shared_] {
    sendOutbox(folder);
    shared->busy = false;
  });
}

}  // namespace lumen
