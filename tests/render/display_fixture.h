#pragma once
// A test with a real window and context, plus reading back what was drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "render/renderer.h"
#include "tests/render/gl_window.h"
#include "tests/support/test_support.h"

namespace lumen::test {

// The window's picture as read back; at(x, y) counts y from the top.
struct WindowPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgb;  // bottom row first, as OpenGL gives it

  std::array<std::uint8_t, 3> at(std::int32_t x, std::int32_t y) const {
    std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

class DisplayTest : public testing::Test {
 protected:
  // Xvfb's screen is 1920 x 1200; smaller windows are drawn into its corner.
  void SetUp() override {
    window_ = std::make_unique<GlWindow>(1920, 1200);
    ASSERT_EQ(window_->error(), "");
  }

  static std::filesystem::path installedShaders() { return binaryDir() / "shaders"; }

  static WindowPicture drawAndRead(Renderer& renderer, const PaletteFrame& frame, std::int32_t width,
                                   std::int32_t height) {
    renderer.drawFrame(frame, width, height, 1.0);
    WindowPicture picture{width, height, {}};
    renderer.readWindowPixels(width, height, picture.rgb);
    return picture;
  }

  std::unique_ptr<GlWindow> window_;
};

}  // namespace lumen::test
