// A font.png from a picture set: whatever it holds, reading it as letters and
// drawing every glyph with it stays inside the frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/png.h"
#include "render/prompt_letters.h"
#include "render/prompt_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumen::PromptLetters letters(lumen::decodePng(std::span(data, size)));
  if (letters.colours().size() > lumen::maxLetterColours) std::abort();
  for (std::int32_t y = 0; y < letters.height(); ++y) {
    for (std::int32_t x = 0; x < letters.width(); ++x) {
      if (letters.index(x, y) >= lumen::maxLetterColours) std::abort();
    }
  }
  lumen::PaletteFrame frame(320, 240);
  lumen::Palette palette{};
  lumen::paintQuestion(frame, palette, letters, {"0123456789:-.>?", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, false);
  lumen::paintBusy(frame, palette, letters, 0.25, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789 OF 9 MB");
  return 0;
}
