// Decoding real PNG pictures from memory into 8-bit RGBA: ours against
// libpng's, on the same files.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <string>

#include "render/png.h"
#include "support/test_support.h"

namespace {

// Indexed 0 to 4 by the benchmarks' DenseRange argument.
const char* const pictures[] = {
    "usr/share/doc/libsixel-examples/examples/images/snake.png",           // RGB photo
    "usr/share/doc/libsixel-examples/examples/images/vimperator3.png",     // RGB screenshot
    "usr/share/games/circuslinux/data/images/backgrounds/background0.png", // RGB drawing
    "usr/share/games/freedroid/graphics/classic_theme/map_blocks.png",     // RGBA tiles
    "usr/share/games/tecnoballz/hires/all_sprites.png",                    // palette sprites
};

const std::vector<std::vector<std::uint8_t>>& files() {
  // Loaded once on first call; later calls return the same vectors.
  static const auto all = [] {
    std::vector<std::vector<std::uint8_t>> loaded;
    for (const char* name : pictures) loaded.push_back(lumen::test::readBytes(lumen::test::testDataDir() / name));
    return loaded;
  }();
  return all;
}

// The read position in an in-memory file, handed to libpng's read callback as its io pointer.
struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
};

bool libpngDecode(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& rgba) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&file, 0};
  std::vector<png_bytep> rows;
  // libpng reports errors by longjmp back here, after which both structures are freed and false is
  // returned. This includes the png_error the callback raises when a read would run past the
  // file's end.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
    if (r->at + count > r->bytes->size()) png_error(p, "short");
    std::memcpy(out, r->bytes->data() + r->at, count);
    r->at += count;
  });
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  // Expansion turns palettes, low-depth grey and tRNS into 8-bit samples, grey is widened to RGB,
  // and an opaque 0xff filler follows each pixel, so an 8-bit file yields four bytes per pixel.
  png_set_expand(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  // Applies the chosen transformations before the size is read and rows are decoded.
  png_read_update_info(png, info);
  const std::size_t width = png_get_image_width(png, info);
  const std::size_t height = png_get_image_height(png, info);
  rgba.resize(width * height * 4);
  // The row pointers point straight into rgba, so the image is decoded in place.
  for (std::size_t y = 0; y < height; ++y) rows.push_back(&rgba[y * width * 4]);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void ourPng(benchmark::State& state) {
  const auto& file = files()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    const lumen::PngImage image = lumen::decodePng(file);
    // A refused file marks the whole run as failed instead of timing a short path.
    if (!image.valid) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(image.pixels.data());
  }
}

void libpng(benchmark::State& state) {
  const auto& file = files()[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    std::vector<std::uint8_t> rgba;
    if (!libpngDecode(file, rgba)) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(rgba.data());
  }
}

}  // namespace

BENCHMARK(ourPng)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(libpng)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
