#include "tools/builders/demo_pictures.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "base/files.h"
#include "physics/table_layout.h"
#include "render/palette_frame.h"
#include "render/png.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/demo_folder.h"

namespace lumen::test {

namespace {
constexpr int scale = 2;
// The lamps' colours in the demo table's picture.
constexpr int firstLamp = 101, lastLamp = 156;

std::array<std::uint8_t, 3> colourOf(const TableLayout& layout, std::uint8_t index, bool lampsLit) {
  std::array<std::uint8_t, 3> rgb{};
  if (index < layout.palette.size()) {
    // A stored colour as the game shows it: cut to six bits and widened again.
    for (std::size_t c = 0; c < 3; ++c) rgb[c] = widenVgaComponent(layout.palette[index][c] >> 2);
  }
  if (lampsLit && index >= firstLamp && index <= lastLamp) {
    for (std::uint8_t& c : rgb) c = static_cast<std::uint8_t>(std::min(255, 2 * c + 72));
  }
  return rgb;
}

// `pixels` (width x height colour indices) at `scale` times the size.
void writeScaled(const std::filesystem::path& path, const TableLayout& layout, std::span<const std::uint8_t> pixels,
                 int width, int height, bool lampsLit) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * scale * height * scale * 3));
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      const auto colour = colourOf(layout, pixels[static_cast<std::size_t>((y / scale) * width + x / scale)], lampsLit);
      std::copy(colour.begin(), colour.end(), rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * width * scale + x));
    }
  }
  if (!writePng(path, rgb, width * scale, height * scale, false)) throw std::runtime_error("cannot write " + pathText(path));
}
}  // namespace

void writeDemoPictures(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const TableLayout layout = readTableLayout(demoTable(1), "TABLE1.PRG", 0);
  for (const bool lit : {false, true}) {
    writeScaled(folder / (lit ? "playfield1_on.png" : "playfield1_off.png"), layout, layout.picture,
                TableLayout::pictureWidth, TableLayout::pictureHeight, lit);
  }
  const auto plunger = layout.image.image().subspan(std::size_t{0x82E2} * 16, demoPlungerWidth * demoPlungerRows);
  writeScaled(folder / "plunger.png", layout, plunger, demoPlungerWidth, demoPlungerRows, false);
}

}  // namespace lumen::test
