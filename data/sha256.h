#pragma once
// SHA-256 (FIPS 180-4), with the processor's SHA extensions where present.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lumen {

class Sha256 {
 public:
  // `portable` keeps to the plain instructions even where the processor has
  // SHA extensions (both forms must agree).
  enum class Method { fastest, portable };
  explicit Sha256(Method method = Method::fastest);
  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* blocks, std::size_t count);

  std::array<std::uint32_t, 8> state_;
  Method method_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace lumen
