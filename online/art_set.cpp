/*
 * Reads and writes picture-set descriptions, fetches the service's one, finds the highest
 * installed version folder under `art` and builds a new one in a `.part` folder that is renamed
 * into place once every picture checks out. offerArtSet ties these together at start-up: it waits
 * on the background query while keeping the window alive, compares versions, installs without
 * asking when the installed pictures cover the whole set, and otherwise asks and downloads on a
 * worker thread. That thread and the polling loop share only the ArtProgress atomics until the
 * join, after which the outcome and reason are read.
 */
#include "online/art_set.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <set>
#include <system_error>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "data/sha256.h"
#include "online/answer_lines.h"
#include "online/http.h"

namespace lumen {
namespace {

using Clock = std::chrono::steady_clock;
// Poll interval for both waits, so events are handled about sixty times a second.
constexpr auto pollStep = std::chrono::milliseconds(16);

// Runs of spaces separate fields, so leading, trailing or doubled spaces give no empty fields;
// other whitespace stays inside a field. " a  b " gives "a" and "b".
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == ' ') {
      ++at;
      continue;
    }
    // No later space makes find return npos, which min turns into the end of the line.
    const std::size_t end = std::min(line.find(' ', at), line.size());
    fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// The whole field must be digits of a value that fits: "12x", an empty field, "+5" and an
// overflowing number all give nothing, while "-5" parses for a signed type.
template <typename Number>
std::optional<Number> wholeNumber(std::string_view field) {
  Number value{};
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// Upper-case hexadecimal digits are refused.
bool isDigest(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The stem before ".png" must be 1 to 64 of a-z, 0-9 and "_", so ".png" alone is refused and a
// name cannot hold a path separator or a dot before the extension.
bool isPictureName(std::string_view name) {
  constexpr std::string_view extension = ".png";
  if (name.size() <= extension.size() || name.size() > 64 + extension.size() || !name.ends_with(extension))
    return false;
  const std::string_view stem = name.substr(0, name.size() - extension.size());
  return std::all_of(stem.begin(), stem.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::filesystem::path artFolder(const std::filesystem::path& userFolder) { return userFolder / "art"; }

// Errors, including a path that does not exist, are ignored.
void removeAll(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Waits for the query in steps, keeping the window alive; a busy screen
// shows after 0.3 s. Nothing when the player quit or the query took too long.
enum class Wait { ready, quit, slow };
// Each round blocks up to one pollStep on the future, then handles events; a quit is seen before
// the time checks.
Wait waitForQuery(const std::shared_future<std::optional<ArtSet>>& query, PromptScreens& screens) {
  const Clock::time_point start = Clock::now();
  while (query.wait_for(pollStep) != std::future_status::ready) {
    if (screens.pollEvents() == PromptEvent::quit) return Wait::quit;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seconds > 3.0) return Wait::slow;
    if (seconds > 0.3) screens.showBusy(seconds, "LOOKING FOR HD GFX ART", {});
  }
  return Wait::ready;
}

}  // namespace

std::optional<ArtSet> parseArtSet(std::string_view text) {
  ArtSet set;
  std::set<std::string, std::less<>> names;
  for (std::string_view line : answerLines(text)) {
    const std::vector<std::string_view> fields = splitFields(line);
    if (fields.empty()) continue;
    // A two-field line with another first word falls through to the refusal below.
    if (fields.size() == 2 && (fields[0] == "version" || fields[0] == "format")) {
      const std::optional<std::int32_t> number = wholeNumber<std::int32_t>(fields[1]);
      if (!number) return std::nullopt;
      (fields[0] == "version" ? set.version : set.format) = *number;
    } else if (fields.size() == 4) {
      ArtFile file;
      const std::optional<std::uint64_t> size = wholeNumber<std::uint64_t>(fields[1]);
      if (!isDigest(fields[0]) || !size || *size > maxArtFileBytes || !isPictureName(fields[2]) ||
          !(fields[3].starts_with("https://") || fields[3].starts_with("http://")) ||
          !names.emplace(fields[2]).second)
        return std::nullopt;
      set.files.push_back({std::string(fields[0]), *size, std::string(fields[2]), std::string(fields[3])});
    } else {
      return std::nullopt;
    }
  }
  // Negative or zero numbers parse above but fail here, as does a set without pictures.
  if (set.version <= 0 || set.format <= 0 || set.files.empty()) return std::nullopt;
  return set;
}

// Writes the form parseArtSet reads, one version and one format line first, so a set that
// parseArtSet accepted reads back equal.
std::string describeArtSet(const ArtSet& set) {
  std::string text = "version " + std::to_string(set.version) + "\nformat " + std::to_string(set.format) + "\n";
  for (const ArtFile& file : set.files)
    text += file.digest + " " + std::to_string(file.size) + " " + file.name + " " + file.url + "\n";
  return text;
}

std::optional<ArtSet> fetchArtSet(std::string* reason) {
  const std::optional<Bytes> answer = httpGet(serviceBase() + "/v1/art", reason);
  if (!answer) return std::nullopt;
  std::optional<ArtSet> set = parseArtSet(textOf(*answer));
  // `reason` may be null; a failed request leaves it to httpGet.
  if (!set && reason) *reason = "the server's answer is not a set of pictures";
  return set;
}

// A missing or unreadable `art` folder ends the loop and gives nothing; names that are not all
// digits, such as "4.part" or "declined.txt", are passed over.
std::optional<InstalledArtSet> readInstalledSet(const std::filesystem::path& userFolder) {
  std::optional<InstalledArtSet> best;
  std::error_code error;
  for (std::filesystem::directory_iterator it(artFolder(userFolder), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = pathText(it->path().filename());
    const bool digits = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<std::int32_t> version = digits ? wholeNumber<std::int32_t>(name) : std::nullopt;
    // Only a version above the best so far is read, so a higher folder with a bad set.txt leaves a
    // lower valid one chosen.
    if (!version || *version <= 0 || (best && best->set.version >= *version)) continue;
    const std::optional<Bytes> description = readFile(it->path() / "set.txt");
    if (!description) continue;
    std::optional<ArtSet> set = parseArtSet(textOf(*description));
    // Folder name and recorded version must agree: a folder "4" whose set.txt says version 5 is
    // ignored.
    if (set && set->version == *version) best = InstalledArtSet{it->path(), std::move(*set)};
  }
  return best;
}

namespace {
// A picture counts as kept only when both name and digest match; the result points into
// `installed`.
const ArtFile* sameFile(const InstalledArtSet* installed, const ArtFile& file) {
  if (!installed) return nullptr;
  for (const ArtFile& kept : installed->set.files) {
    if (kept.name == file.name && kept.digest == file.digest) return &kept;
  }
  return nullptr;
}
}  // namespace

// Sums the sizes of the pictures sameFile cannot match.
std::uint64_t downloadSize(const ArtSet& set, const InstalledArtSet* installed) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t total = 0;
  for (const ArtFile& file : set.files) {
    // Adding at most the room left keeps the sum from wrapping: with total at the maximum less 10
    // and a 100-byte picture, 10 is added and the sum stays at the maximum.
    if (!sameFile(installed, file)) total += std::min(file.size, most - total);
  }
  return total;
}

// With no installed set this is false for any set with pictures.
bool installedHasEveryFile(const ArtSet& set, const InstalledArtSet* installed) {
  return std::all_of(set.files.begin(), set.files.end(),
                     [&](const ArtFile& file) { return sameFile(installed, file) != nullptr; });
}

std::string sizeText(std::uint64_t bytes) {
  // Divides by 2^20 and adds one for any remainder: 3,145,729 bytes, one past 3 × 2^20, give "4
  // MB", and 0 bytes gives "1 MB".
  const std::uint64_t megabytes = bytes / (1u << 20) + (bytes % (1u << 20) != 0);
  return std::to_string(std::max<std::uint64_t>(1, megabytes)) + " MB";
}

bool installArtSet(const std::filesystem::path& userFolder, const ArtSet& set, const InstalledArtSet* installed,
                   ArtProgress& progress, std::string& reason) {
  const std::filesystem::path part = artFolder(userFolder) / (std::to_string(set.version) + ".part");
  const std::filesystem::path final = artFolder(userFolder) / std::to_string(set.version);
  auto failWith = [&](std::string text) {
    removeAll(part);
    reason = std::move(text);
    return false;
  };
  // Clears a `.part` folder left by an earlier attempt.
  removeAll(part);
  std::error_code error;
  std::filesystem::create_directories(part, error);
  if (error) return failWith("cannot make " + pathText(part) + ": " + error.message());
  for (const ArtFile& file : set.files) {
    if (progress.cancel) return failWith("cancelled");
    std::optional<Bytes> bytes;
    if (sameFile(installed, file)) {
      bytes = readFile(installed->folder / file.name);
      // Kept pictures are hashed again, so one changed on disk is downloaded instead.
      if (bytes && sha256Hex(*bytes) != file.digest) bytes.reset();
    }
    if (!bytes) {
      std::string why;
      // A picture longer than its line says is cut off as it arrives.
      bytes = httpGet(file.url, &why, file.size, &progress.cancel);
      // A failure while cancel is set is reported as a cancel, not as the picture's error.
      if (!bytes) return failWith(progress.cancel ? "cancelled" : file.name + ": " + why);
      // A picture cut at its stated size fails here on its digest.
      if (bytes->size() != file.size || sha256Hex(*bytes) != file.digest)
        return failWith(file.name + " is not what the set says");
      // Only downloaded pictures count, so progress runs up to what downloadSize reported.
      progress.downloaded += file.size;
    }
    if (!writeFileAtomically(part / file.name, *bytes)) return failWith("cannot write " + pathText(part / file.name));
  }
  // set.txt is written after every picture, and readInstalledSet needs it to accept a folder.
  const std::string description = describeArtSet(set);
  if (!writeFileAtomically(part / "set.txt",
                           {reinterpret_cast<const std::uint8_t*>(description.data()), description.size()}))
    return failWith("cannot write the set's description");
  // Clears a folder of the same version so the rename does not meet an existing one.
  removeAll(final);
  std::filesystem::rename(part, final, error);
  if (error) return failWith("cannot put the set in place: " + error.message());
  // Every other folder under `art` goes, older versions and stray `.part` folders alike; plain
  // files such as declined.txt stay.
  for (std::filesystem::directory_iterator it(artFolder(userFolder), error), end; !error && it != end;
       it.increment(error)) {
    if (it->path() != final && it->is_directory()) removeAll(it->path());
  }
  logInfo("HD pictures: version " + std::to_string(set.version) + " in place");
  return true;
}

std::int32_t readDeclinedVersion(const std::filesystem::path& userFolder) {
  const std::optional<Bytes> bytes = readFile(artFolder(userFolder) / "declined.txt");
  if (!bytes) return 0;
  std::int32_t version = 0;
  const char* text = reinterpret_cast<const char*>(bytes->data());
  // A failed parse leaves 0; leading digits are taken, so "7\n" gives 7.
  std::from_chars(text, text + bytes->size(), version);
  return version;
}

void writeDeclinedVersion(const std::filesystem::path& userFolder, std::int32_t version) {
  std::error_code error;
  // The `art` folder may not exist yet when nothing was installed; failures here and in the write
  // are ignored.
  std::filesystem::create_directories(artFolder(userFolder), error);
  const std::string text = std::to_string(version);
  writeFileAtomically(artFolder(userFolder) / "declined.txt",
                      {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool offerArtSet(const std::filesystem::path& userFolder, const std::shared_future<std::optional<ArtSet>>* query,
                 PromptScreens* screens, std::optional<std::filesystem::path>& setFolder) {
  const std::optional<InstalledArtSet> installed = readInstalledSet(userFolder);
  // The installed set is noted first, so it stays in use whatever happens with the offer.
  if (installed) setFolder = installed->folder;
  if (!query || !query->valid() || !screens) return true;
  switch (waitForQuery(*query, *screens)) {
    case Wait::quit:
      return false;
    case Wait::slow:
      logInfo("HD pictures: the server is slow to answer; asking again next time");
      return true;
    case Wait::ready:
      break;
  }
  const std::optional<ArtSet>& offered = query->get();
  if (!offered) return true;
  const std::string version = std::to_string(offered->version);
  // Only format 1 is understood.
  if (offered->format > 1) {
    logInfo("HD pictures: version " + version + " needs a newer game");
    return true;
  }
  // Nothing newer is offered.
  if (installed && installed->set.version >= offered->version) return true;
  const InstalledArtSet* kept = installed ? &*installed : nullptr;
  const std::uint64_t size = downloadSize(*offered, kept);
  ArtProgress progress;
  std::string reason;
  // Every picture can be reused, so there is nothing to download and no question.
  if (installedHasEveryFile(*offered, kept)) {
    if (installArtSet(userFolder, *offered, kept, progress, reason)) {
      setFolder = artFolder(userFolder) / version;
    } else {
      logError("HD pictures: version " + version + " not put in place: " + reason);
    }
    return true;
  }
  // A turned-down version is not asked again, but a newer one is: declined 5 and offered 6 asks.
  if (readDeclinedVersion(userFolder) >= offered->version) return true;
  if (!screens->askYesNo({installed ? "UPDATE THE" : "DOWNLOAD THE", "HD GFX ART?", sizeText(size)})) {
    writeDeclinedVersion(userFolder, offered->version);
    logInfo("HD pictures: version " + version + " turned down");
    return true;
  }
  // `done` and `reason` are written by the worker and read only after the join; `finished` is what
  // the loop may watch meanwhile.
  bool done = false;
  std::atomic<bool> finished{false};
  std::thread install([&] {
    done = installArtSet(userFolder, *offered, kept, progress, reason);
    finished = true;
  });
  bool quit = false;
  const Clock::time_point start = Clock::now();
  while (!finished) {
    const PromptEvent event = screens->pollEvents();
    // Any event, not only a quit, stops the download.
    if (event != PromptEvent::none) progress.cancel = true;
    quit = quit || event == PromptEvent::quit;
    const std::string second =
        progress.cancel ? "STOPPING" : std::to_string(progress.downloaded >> 20) + " OF " + sizeText(size);
    screens->showBusy(std::chrono::duration<double>(Clock::now() - start).count(), "DOWNLOADING HD GFX ART", second);
    std::this_thread::sleep_for(pollStep);
  }
  // The worker refers to this function's locals, so it must end before they do.
  install.join();
  // A quit ends the flow with false and leaves `setFolder` as it was, even if the install
  // finished.
  if (quit) return false;
  if (done) {
    setFolder = artFolder(userFolder) / version;
  } else {
    logError("HD pictures: version " + version + " not fetched: " + reason);
  }
  return true;
}

}  // namespace lumen
