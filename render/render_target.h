#pragma once
// An offscreen picture: a framebuffer with one 8-bit RGB colour texture,
// filtered linearly and clamped at the edges.
#include <cstdint>

namespace lumen {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Makes the texture on first use; redefines it only when the size changes.
  void resize(std::int32_t width, std::int32_t height);

  std::uint32_t framebuffer() const { return framebuffer_; }
  std::uint32_t texture() const { return texture_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

 private:
  std::uint32_t framebuffer_ = 0;
  std::uint32_t texture_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

}  // namespace lumen
