/*
 * Fetches the game's zip archive from the online service and unpacks only the game's own files
 * into the TILTMANIA folder. offerGameFiles does nothing when a downloaded.txt entry already
 * exists in the user folder. Otherwise it asks the player, then runs archiveAddress and httpGet on
 * a worker thread. Meanwhile the calling thread draws the progress screen every 16 ms and turns
 * the deadline, Escape or a quit into the shared stop flag that the transfers watch. A fetched
 * archive is filtered through readZip, and the marker holding the archive's address is written
 * last, so later starts skip the offer.
 */
#include "online/game_files_offer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <thread>

#include "base/log.h"
#include "data/game_files.h"
#include "online/http.h"
#include "online/zip.h"

namespace lumen {
namespace {

// The game's own name for the last part of an entry, ignoring letter case.
std::optional<std::string_view> gameFileName(std::string_view entry) {
  // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole entry is taken;
  // "data/Level1.dat" gives "Level1.dat".
  const std::string_view last = entry.substr(entry.rfind('/') + 1);
  for (std::string_view name : gameFileNames) {
    // Lengths must be equal, and only the entry's characters are upper-cased; a listed name's
    // character is compared as it stands, so a name matches only where its letters are upper case
    // in gameFileNames.
    if (std::equal(last.begin(), last.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; }))
      return name;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> archiveAddress(std::string* reason, const std::atomic<bool>* cancel) {
  const std::optional<Bytes> answer = httpGet(serviceBase() + "/v1/tiltmania", reason, maxAnswerBytes, cancel);
  if (!answer) return std::nullopt;
  std::string address(answer->begin(), answer->end());
  while (!address.empty() && std::isspace(static_cast<unsigned char>(address.back()))) address.pop_back();
  if (!address.starts_with("https://") && !address.starts_with("http://")) {
    if (reason) *reason = "the server gave no address";
    return std::nullopt;
  }
  return address;
}

std::optional<int> unpackGameFiles(const std::filesystem::path& userFolder, const Bytes& archive) {
  const std::filesystem::path folder = userFolder / "TILTMANIA";
  std::error_code error;
  // A failure here is not checked yet; it shows up only when the first wanted entry is about to be
  // written, so an archive with no wanted entries still returns 0.
  std::filesystem::create_directories(folder, error);
  int written = 0;
  // Nothing else in the archive is even unpacked.
  const auto wanted = [](std::string_view name) { return isSafeEntryName(name) && gameFileName(name); };
  for (const ZipEntry& entry : readZip(archive, wanted)) {
    // The filter admitted only entries with a game name, so the optional holds a value. The file
    // is written under the listed spelling, and two entries with the same last part overwrite one
    // another while both are counted.
    const std::filesystem::path path = folder / *gameFileName(entry.name);
    if (error || !writeFileAtomically(path, entry.bytes)) {
      logError("cannot write " + pathText(path));
      return std::nullopt;
    }
    ++written;
  }
  return written;
}

bool offerGameFiles(const std::filesystem::path& userFolder, const std::function<bool()>& question,
                    const FetchProgress& progress, std::chrono::milliseconds deadline) {
  std::error_code error;
  // symlink_status makes even a dangling link named downloaded.txt count as done. True means the
  // game goes on.
  if (std::filesystem::exists(std::filesystem::symlink_status(userFolder / "downloaded.txt", error))) return true;
  if (!question || !question()) {
    logInfo("the download was not wanted; leaving");
    return false;
  }
  std::optional<std::string> address;
  std::optional<Bytes> archive;
  std::string reason;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  // Captures by reference: address, archive and reason are written only by the worker and are read
  // only after the join below.
  std::thread fetch([&] {
    address = archiveAddress(&reason, &stop);
    if (address && !stop) {
      logInfo("fetching " + printableEntryName(*address));
      archive = httpGet(*address, &reason, maxArchiveBytes, &stop);
    }
    finished = true;
  });
  const auto start = std::chrono::steady_clock::now();
  std::string stoppedBecause;
  bool quit = false;
  while (!finished) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (stoppedBecause.empty() && elapsed > deadline) stoppedBecause = "the download took too long";
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // Any event other than none stops the fetch as "cancelled", unless the deadline has already
    // given a reason.
    const PromptEvent event = progress ? progress(seconds, !stoppedBecause.empty()) : PromptEvent::none;
    if (event != PromptEvent::none && stoppedBecause.empty()) stoppedBecause = "cancelled";
    quit = quit || event == PromptEvent::quit;
    // stoppedBecause is never cleared, so once the flag is raised it stays raised until the worker
    // finishes.
    stop = !stoppedBecause.empty();
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  fetch.join();
  // A quit ends the game even when the archive did arrive.
  if (quit) return false;
  if (!archive) {
    // A stop's own reason is preferred, because the transfer reports a cancelled fetch only as a
    // generic failure.
    logError("the archive could not be fetched: " + (stoppedBecause.empty() ? reason : stoppedBecause));
    return true;
  }
  // The shift gives whole megabytes rounded down; 5,500,000 bytes logs as 5.
  logInfo("fetched " + std::to_string(archive->size() >> 20) + " MB; unpacking");
  const std::optional<int> written = unpackGameFiles(userFolder, *archive);
  if (!written) return true;
  if (*written == 0) {
    logError("the archive holds nothing this reader can unpack");
    return true;
  }
  logInfo(std::to_string(*written) + " files unpacked into " + pathText(userFolder / "TILTMANIA"));
  // An archive is fetched only after an address was found, so the address is set here.
  const std::string marker = *address + "\n";
  // The result is ignored; if the marker is not written, the offer is simply made again at the
  // next start.
  writeFileAtomically(userFolder / "downloaded.txt",
                      {reinterpret_cast<const std::uint8_t*>(marker.data()), marker.size()});
  return true;
}

}  // namespace lumen
