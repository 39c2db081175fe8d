/*
 * Gives tests a scratch folder that removes itself, the reference, build and source folders, shell
 * commands with captured output, file bytes and audio comparison. TempDir picks its name per
 * platform and, when destroyed, adds owner permissions before deleting the whole tree. Paths go
 * through shellQuote before runCommand puts them into a command line. loudnessEnvelope turns
 * samples into 20 ms RMS series that correlation can compare.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <random>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lumen::test {

#ifdef _WIN32
TempDir::TempDir() {
  std::random_device source;
  // Up to 100 random names are tried; create_directory returns false for a name that already
  // exists, so a clash just draws another number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("lumen-test-" + std::to_string(source()));
    if (std::filesystem::create_directory(path_)) return;
  }
  throw std::runtime_error("no free name for a temporary folder");
}
#else
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lumen-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder, so path_ is set
  // from pattern only after it succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions come first so remove_all can enter folders a test made read-only; errors are
  // ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path testDataDir() {
  const char* fromEnvironment = std::getenv("LUMEN_TESTDATA");
  std::filesystem::path dir;
  // An empty LUMEN_TESTDATA counts as unset; with XDG_CACHE_HOME unset and HOME=/home/u the folder
  // is /home/u/.cache/tiltmania-lumen/testdata.
  if (fromEnvironment && *fromEnvironment) {
    dir = fromEnvironment;
  } else {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = cache && *cache ? std::filesystem::path(cache)
                                                 : std::filesystem::path(home ? home : "/") / ".cache";
    dir = base / "tiltmania-lumen" / "testdata";
  }
  // A missing folder fails the test but the path is still returned.
  if (!std::filesystem::is_directory(dir)) {
    ADD_FAILURE() << "reference material missing in " << dir << ": run tools/setup.sh";
  }
  return dir;
}

std::filesystem::path binaryDir() { return LUMEN_BINARY_DIR; }
std::filesystem::path sourceDir() { return LUMEN_SOURCE_DIR; }

#ifdef _WIN32
// The tests that run commands are Linux's; on Windows every command fails.
int runCommand(const std::string&, std::string*) { return -1; }
#else
int runCommand(const std::string& command, std::string* output) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 65536> buffer;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    if (output) output->append(buffer.data(), got);
  }
  int status = pclose(pipe);
  // A command ended by a signal has no exit status, so it reports -1 like a failed popen.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Each quote closes the quoted run, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    if (c == '\'') quoted += "'\\''";
    else quoted += c;
  }
  return quoted + "'";
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<std::uint8_t> bytes(count);
  // Only the low 8 bits of each draw are kept; mt19937's sequence is fixed by the standard, so a
  // seed always gives the same bytes.
  for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
  return bytes;
}

std::vector<double> loudnessEnvelope(const std::vector<double>& mono, int rate) {
  // rate / 50 samples is 20 ms: 44100 gives windows of 882 samples, and a last part shorter than a
  // window is dropped.
  const std::size_t window = static_cast<std::size_t>(rate / 50);
  std::vector<double> out;
  for (std::size_t start = 0; start + window <= mono.size(); start += window) {
    double sum = 0;
    for (std::size_t i = start; i < start + window; ++i) sum += mono[i] * mono[i];
    out.push_back(std::sqrt(sum / static_cast<double>(window)));
  }
  return out;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  const double meanA = std::accumulate(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / static_cast<double>(n);
  const double meanB = std::accumulate(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), 0.0) / static_cast<double>(n);
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += (a[i] - meanA) * (b[i] - meanB);
    aa += (a[i] - meanA) * (a[i] - meanA);
    bb += (b[i] - meanB) * (b[i] - meanB);
  }
  return ab / std::sqrt(aa * bb);
}

}  // namespace lumen::test
