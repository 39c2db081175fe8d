#pragma once
// A real SDL window with an OpenGL 4.1 core context, for the renderer's tests
// and benchmark (under Xvfb in CI).
#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

#include "app/window.h"

namespace lumen::test {

class GlWindow {
 public:
  GlWindow(std::int32_t width, std::int32_t height);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  // Empty when the window, the context and the entry points are all there.
  const std::string& error() const { return error_; }
  std::int32_t pixelWidth() const;
  std::int32_t pixelHeight() const;

 private:
  Window window_;
  std::string error_;
};

}  // namespace lumen::test
