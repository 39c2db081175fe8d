#pragma once
// Shared helpers for the tests: a scratch folder, the cached reference
// material from Debian's packages, and running an external command.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumen::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Where tools/setup.sh unpacked the reference material (Debian packages of
// other people's modules, pictures and programs). Fails the test when absent.
std::filesystem::path testDataDir();

// The build folder (the executables and the shaders folder are there).
std::filesystem::path binaryDir();
std::filesystem::path sourceDir();

// Runs a shell command; returns its exit status (or -1). Standard output is
// captured into `output` when given.
int runCommand(const std::string& command, std::string* output = nullptr);

// Quotes a path for a shell command line.
std::string shellQuote(const std::string& text);

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

// Loudness: the RMS of each 20 ms of mono samples at `rate` a second.
std::vector<double> loudnessEnvelope(const std::vector<double>& mono, int rate);
// The correlation of two series over the length of the shorter.
double correlation(const std::vector<double>& a, const std::vector<double>& b);

// Deterministic pseudo-random bytes for test inputs.
std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed);

}  // namespace lumen::test
