#pragma once
// Writes tracker modules byte by byte for the player's tests: 15 or 31
// instruments, chosen cells and effects, chosen sample bytes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumen::test {

// Row-0 periods of the notes used in the tests (C-2, D-2, E-2, G-2, C-3).
constexpr std::uint16_t periodC2 = 428;
constexpr std::uint16_t periodD2 = 381;
constexpr std::uint16_t periodE2 = 339;
constexpr std::uint16_t periodG2 = 285;
constexpr std::uint16_t periodC3 = 214;

struct ModuleSample {
  std::vector<std::int8_t> data;
  std::uint8_t volume = 64;
  std::uint8_t finetune = 0;
  // As the file stores them: words in a 31-instrument module, bytes in a
  // 15-instrument one.
  std::uint16_t loopStart = 0;
  std::uint16_t loopLength = 0;
  // Written in place of data.size() ÷ 2 when set.
  std::int32_t lengthWords = -1;
};

class ModuleBuilder {
 public:
  explicit ModuleBuilder(int instrumentCount = 31);

  ModuleBuilder& sample(int instrument, ModuleSample sample);
  ModuleBuilder& order(std::vector<std::uint8_t> positions, std::uint8_t restart = 0x7F);
  ModuleBuilder& cell(int pattern, int row, int channel, std::uint16_t period, std::uint8_t instrument,
                      std::uint8_t effect = 0, std::uint8_t parameter = 0);
  ModuleBuilder& tag(const char (&letters)[5]);
  // The song name (at most 20 characters are kept).
  ModuleBuilder& name(std::string_view songName);

  std::vector<std::uint8_t> build() const;

 private:
  struct Cell {
    int pattern, row, channel;
    std::uint16_t period;
    std::uint8_t instrument, effect, parameter;
  };
  int instrumentCount;
  std::array<ModuleSample, 31> samples{};
  std::vector<std::uint8_t> positions{0};
  std::uint8_t restartByte = 0x7F;
  std::vector<Cell> cells;
  std::array<char, 4> tagLetters{'M', '.', 'K', '.'};
  std::string songName_ = "built for tests";
};

// A looping sample of 256 bytes whose byte k is k − 128: every output frame
// tells the voice's position within it.
ModuleSample rampSample();

}  // namespace lumen::test
