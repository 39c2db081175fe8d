/*
 * Owns one offscreen framebuffer and its colour texture, made on the first resize and freed on
 * destruction.
 */
#include "render/render_target.h"

#include "base/log.h"
#include "render/gl_functions.h"

namespace lumen {

RenderTarget::~RenderTarget() {
  if (framebuffer_ != 0) gl.deleteFramebuffers(1, &framebuffer_);
  if (texture_ != 0) glDeleteTextures(1, &texture_);
}

void RenderTarget::resize(std::int32_t width, std::int32_t height) {
  // The first call only creates the texture; later calls with an unchanged size return before any
  // GL work.
  if (texture_ == 0) {
    glGenTextures(1, &texture_);
  } else if (width == width_ && height == height_) {
    return;
  }
  if (framebuffer_ == 0) gl.genFramebuffers(1, &framebuffer_);
  width_ = width;
  height_ = height;
  glBindTexture(GL_TEXTURE_2D, texture_);
  // A null data pointer allocates the storage without filling it.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  // An incomplete framebuffer is only logged; the names and size stay set.
  if (gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    logError("offscreen framebuffer incomplete");
  }
  // The window framebuffer is bound again, but the texture stays bound on the active unit.
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace lumen
