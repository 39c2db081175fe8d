#include "tools/builders/demo_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <stdexcept>
#include <vector>

#include "base/files.h"
#include "physics/table_layout.h"
#include "render/art_frame.h"
#include "render/palette_frame.h"
#include "render/png.h"
#include "tools/builders/demo_playfield.h"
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
// A menu picture of the project's own: a smooth diagonal blend between two
// colours under rings of light, periodic down the picture every `period`
// rows (0: not), so that the pictures read as high resolution at a glance.
void writeMenuPicture(const std::filesystem::path& path, int width, int height, int hue, int period) {
  const auto channel = [](int base, double shade) {
    return static_cast<std::uint8_t>(std::clamp(base * shade, 0.0, 255.0));
  };
  const std::array<int, 3> from{40 + 50 * (hue % 4), 30 + 35 * (hue % 5), 90 + 30 * (hue % 3)};
  const std::array<int, 3> to{200 - 30 * (hue % 3), 120 + 25 * (hue % 4), 230 - 20 * (hue % 5)};
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const double ring = 24.0 + 4.0 * (hue % 3);
  for (int y = 0; y < height; ++y) {
    const double v = period > 0 ? static_cast<double>(y % period) / period : static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double t = period > 0 ? u : (u + v) / 2;
      const double dx = std::fmod(x, 2 * ring) - ring;
      const double dy = period > 0 ? (v - 0.5) * 2 * ring : std::fmod(y, 2 * ring) - ring;
      const double light = 0.75 + 0.35 * std::cos(std::hypot(dx, dy) / ring * 3.14159);
      std::uint8_t* pixel = &rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))];
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = channel(static_cast<int>(from[c] + (to[c] - from[c]) * t), light);
    }
  }
  if (!writePng(path, rgb, width, height, false)) throw std::runtime_error("cannot write " + pathText(path));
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
  // The menu's pictures, at twice the menu's resolution.
  struct MenuPicture {
    int id, width, height, period;
  };
  constexpr MenuPicture menuPictures[] = {{1, 640, 480, 0},   {2, 640, 480, 0},  {3, 640, 480, 0},  {4, 640, 480, 0},
                                          {5, 640, 480, 0},   {6, 260, 480, 0},  {7, 880, 190, 0},  {8, 880, 190, 0},
                                          {9, 880, 190, 0},   {10, 880, 190, 0}, {11, 800, 80, 0},  {21, 260, 64, 64}};
  for (const MenuPicture& picture : menuPictures) {
    writeMenuPicture(folder / (std::string(pictureName(picture.id)) + ".png"), picture.width, picture.height, picture.id,
                     picture.period);
  }
}

}  // namespace lumen::test
