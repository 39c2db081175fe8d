/*
 * Writes the demo's picture set as PNG files. For each of the four tables, writeScaled turns the
 * look's colour-index pixels into RGB through its unlit or lit palette, with index 0 of the ball
 * made transparent, and writeRgb writes the chooser panel. writeMenuPicture then draws each menu
 * picture as a colour blend under rings of light, and the prompt font is written last. writeRgb
 * turns any failed write into an exception, so the set stops at the first file it cannot write.
 */
#include "tools/builders/demo_pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <stdexcept>
#include <vector>

#include "base/files.h"
#include "render/art_frame.h"
#include "render/png.h"
#include "tools/builders/demo_intro.h"
#include "tools/builders/demo_table_look.h"
#include "tools/builders/prompt_font.h"

namespace lumen::test {

namespace {
// Every scaled picture is drawn at twice its source size, and the panel's 440 x 95 size passed to
// writeRgb is multiplied by the same factor.
constexpr int scale = 2;

// RGB pixels, or RGBA with `alpha`, top row first.
void writeRgb(const std::filesystem::path& path, std::span<const std::uint8_t> pixels, int width, int height, bool alpha = false) {
  const bool written = alpha ? writePngRgba(path, pixels, width, height) : writePng(path, pixels, width, height, false);
  // A failed write throws with the path's text, so the whole set stops instead of quietly missing
  // a file.
  if (!written) throw std::runtime_error("cannot write " + pathText(path));
}

// `pixels` (width x height colour indices) through `palette`, at `scale`
// times the size; with `clearIndex`, pixels of that index are transparent.
void writeScaled(const std::filesystem::path& path, const Palette& palette, std::span<const std::uint8_t> pixels,
                 int width, int height, std::optional<std::uint8_t> clearIndex = std::nullopt) {
  // There are four channels only when a transparent index is given; otherwise the PNG is plain
  // RGB.
  const std::size_t channels = clearIndex ? 4 : 3;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width * scale * height * scale) * channels);
  for (int y = 0; y < height * scale; ++y) {
    for (int x = 0; x < width * scale; ++x) {
      // Each output pixel reads the source pixel at (x / scale, y / scale), so with scale 2 the
      // output pixel (5, 3) takes source (2, 1) and every source pixel becomes a 2 x 2 block.
      const std::uint8_t index = pixels[static_cast<std::size_t>((y / scale) * width + x / scale)];
      std::uint8_t* pixel = &out[channels * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width * scale) + static_cast<std::size_t>(x))];
      std::copy_n(paletteColour(palette, index), 3, pixel);
      if (clearIndex) pixel[3] = index == *clearIndex ? 0 : 255;
    }
  }
  writeRgb(path, out, width * scale, height * scale, clearIndex.has_value());
}

// A menu picture of the project's own: a smooth diagonal blend between two
// colours under rings of light, periodic down the picture every `period`
// rows (0: not), so that the pictures read as high resolution at a glance.
void writeMenuPicture(const std::filesystem::path& path, int width, int height, int hue, int period) {
  const auto channel = [](int base, double shade) {
    return static_cast<std::uint8_t>(std::clamp(base * shade, 0.0, 255.0));
  };
  // The blend's end colours come from the id modulo 3, 4 and 5; for hue 6, from = {140, 65, 90}.
  const std::array<int, 3> from{40 + 50 * (hue % 4), 30 + 35 * (hue % 5), 90 + 30 * (hue % 3)};
  const std::array<int, 3> to{200 - 30 * (hue % 3), 120 + 25 * (hue % 4), 230 - 20 * (hue % 5)};
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const double ring = 24.0 + 4.0 * (hue % 3);
  for (int y = 0; y < height; ++y) {
    // With a period, v repeats every `period` rows and the blend runs across the picture only;
    // without one, u and v are averaged into a diagonal blend.
    const double v = period > 0 ? static_cast<double>(y % period) / period : static_cast<double>(y) / height;
    for (int x = 0; x < width; ++x) {
      const double u = static_cast<double>(x) / width;
      const double t = period > 0 ? u : (u + v) / 2;
      // dx and dy measure from the nearest ring centre on a grid of 2 * ring cells; light ranges
      // from 0.4 to 1.1, and channel clamps the product to 0-255.
      const double dx = std::fmod(x, 2 * ring) - ring;
      const double dy = period > 0 ? (v - 0.5) * 2 * ring : std::fmod(y, 2 * ring) - ring;
      const double light = 0.75 + 0.35 * std::cos(std::hypot(dx, dy) / ring * 3.14159);
      std::uint8_t* pixel = &rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))];
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = channel(static_cast<int>(from[c] + (to[c] - from[c]) * t), light);
    }
  }
  writeRgb(path, rgb, width, height);
}
}  // namespace

void writeDemoPictures(const std::filesystem::path& folder) {
  std::error_code error;
  // Errors from making the folder are ignored here; a folder that cannot be made shows up as the
  // first failed write.
  std::filesystem::create_directories(folder, error);
  for (int table = 1; table <= 4; ++table) {
    const DemoTableLook& look = demoTableLook(table);
    const std::string number = std::to_string(table);
    writeScaled(folder / ("playfield" + number + "_off.png"), look.unlit, look.floor, DemoTableLook::width, DemoTableLook::height);
    writeScaled(folder / ("playfield" + number + "_on.png"), look.lit, look.floor, DemoTableLook::width, DemoTableLook::height);
    writeScaled(folder / ("ball" + number + ".png"), look.unlit, look.ball, look.ballSide, look.ballSide, std::uint8_t{0});
    // Tables are numbered 1-4 in file names but 0-3 for tablePanelPicture.
    writeRgb(folder / ("table" + number + ".png"), tablePanelPicture(look, table - 1, scale), 440 * scale, 95 * scale);
    // One plunger serves every table: the first one's.
    if (table == 1) writeScaled(folder / "plunger.png", look.unlit, look.plunger, look.plungerWidth, look.plungerHeight);
  }
  // The menu's other pictures, at twice the menu's resolution.
  struct MenuPicture {
    int id, width, height, period;
  };
  // Each id is both the hue seed and the key for pictureName; only id 21 has a period, 64 rows,
  // which is its whole height.
  constexpr MenuPicture menuPictures[] = {{1, 640, 480, 0}, {2, 640, 480, 0}, {3, 640, 480, 0}, {4, 640, 480, 0},
                                          {5, 640, 480, 0}, {6, 260, 480, 0}, {11, 800, 80, 0}, {21, 260, 64, 64}};
  for (const MenuPicture& picture : menuPictures) {
    writeMenuPicture(folder / (std::string(pictureName(picture.id)) + ".png"), picture.width, picture.height, picture.id,
                     picture.period);
  }
  writePromptFont(folder / "font.png", PromptFontStyle::demo);
}

}  // namespace lumen::test
