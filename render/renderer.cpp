#include "render/renderer.h"

#include "app/log.h"
#include "render/gl_functions.h"

namespace lumen {

namespace {
constexpr const char* vertexFile = "fullscreen.vert";
}  // namespace

Renderer::Renderer() = default;

Renderer::~Renderer() {
  if (vertexArray_ != 0) gl.deleteVertexArrays(1, &vertexArray_);
  if (indexTexture_ != 0) glDeleteTextures(1, &indexTexture_);
  if (paletteTexture_ != 0) glDeleteTextures(1, &paletteTexture_);
}

bool Renderer::setUp(const std::filesystem::path& shaderFolder, std::int32_t width, std::int32_t height,
                     double pixelAspect) {
  shaderFolder_ = shaderFolder;
  pixelAspect_ = pixelAspect;
  gl.genVertexArrays(1, &vertexArray_);

  glGenTextures(1, &indexTexture_);
  glBindTexture(GL_TEXTURE_2D, indexTexture_);
  // Integer textures are read by exact texel; anything but nearest would
  // leave the texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  resizeIndexTexture(width, height);

  glGenTextures(1, &paletteTexture_);
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.activeTexture(GL_TEXTURE0);
  setPalette(Palette{});

  std::filesystem::path vertex = shaderFolder_ / vertexFile;
  return palette_.load(vertex, shaderFolder_ / "palette.frag") && post_.load(vertex, shaderFolder_ / "post.frag");
}

void Renderer::resizeIndexTexture(std::int32_t width, std::int32_t height) {
  frameWidth_ = width;
  frameHeight_ = height;
  gl.activeTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, indexTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, width, height, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
  scene_.resize(width, height);
}

void Renderer::setPalette(std::span<const std::uint8_t, 768> palette) {
  constexpr std::int32_t rows = 1;
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (paletteRows_ != rows) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, 256, rows, 0, GL_RGB, GL_UNSIGNED_BYTE, palette.data());
    paletteRows_ = rows;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, rows, GL_RGB, GL_UNSIGNED_BYTE, palette.data());
  }
  gl.activeTexture(GL_TEXTURE0);
}

void Renderer::drawTriangle() const { glDrawArrays(GL_TRIANGLES, 0, 3); }

void Renderer::clearWindow(std::int32_t windowWidth, std::int32_t windowHeight) const {
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowWidth, windowHeight);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::drawFrame(const PaletteFrame& frame, std::int32_t windowWidth, std::int32_t windowHeight,
                         double seconds) {
  if (frame.width() == 0 || frame.height() == 0) {
    clearWindow(windowWidth, windowHeight);  // nothing to show yet
    return;
  }
  if (frame.width() != frameWidth_ || frame.height() != frameHeight_) {
    resizeIndexTexture(frame.width(), frame.height());
  }

  gl.bindVertexArray(vertexArray_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  gl.activeTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, indexTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth_, frameHeight_, GL_RED_INTEGER, GL_UNSIGNED_BYTE,
                  frame.pixels().data());

  viewport_ = letterbox(frameWidth_, frameHeight_, pixelAspect_, windowWidth, windowHeight);

  // The palette pass, into the frame-sized scene target.
  const RenderTarget& target = scene_;
  gl.bindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  glViewport(0, 0, target.width(), target.height());
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture_);
  gl.activeTexture(GL_TEXTURE0);
  palette_.use();
  gl.uniform1i(palette_.uniform("uIndices"), 0);
  gl.uniform1i(palette_.uniform("uPalette"), 1);
  drawTriangle();

  // The final pass, into the letterboxed viewport of a black window.
  clearWindow(windowWidth, windowHeight);
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  glBindTexture(GL_TEXTURE_2D, target.texture());
  auto sceneWidth = static_cast<float>(target.width());
  auto sceneHeight = static_cast<float>(target.height());

  const ShaderProgram* crt = crtEnabled_ ? lazyProgram(LazyPass::crt) : nullptr;
  if (crt != nullptr) {
    crt->use();
    gl.uniform1i(crt->uniform("uScene"), 0);
    gl.uniform2f(crt->uniform("uSceneSize"), sceneWidth, sceneHeight);
  } else {
    post_.use();
    gl.uniform1i(post_.uniform("uScene"), 0);
    gl.uniform2f(post_.uniform("uSceneSize"), sceneWidth, sceneHeight);
    gl.uniform2f(post_.uniform("uOutputSize"), static_cast<float>(viewport_.width),
                 static_cast<float>(viewport_.height));
    gl.uniform1f(post_.uniform("uTime"), seconds > 0.0 ? static_cast<float>(seconds) : 0.0f);
    gl.uniform1f(post_.uniform("uFilter"), smoothing_ ? 1.0f : 0.0f);
  }
  drawTriangle();
  gl.bindVertexArray(0);
}

Renderer::LazyProgram& Renderer::lazy(LazyPass pass) {
  switch (pass) {
    case LazyPass::crt: return crt_;
    case LazyPass::pictures: return pictures_;
    case LazyPass::sprites: return sprites_;
  }
  return crt_;
}

const ShaderProgram* Renderer::lazyProgram(LazyPass pass) {
  LazyProgram& entry = lazy(pass);
  if (!entry.tried) {
    entry.tried = true;
    if (!entry.program.load(shaderFolder_ / vertexFile, shaderFolder_ / entry.fragmentFile)) {
      logError(entry.failureMessage);
      if (pass == LazyPass::crt) crtEnabled_ = false;
      if (pass == LazyPass::pictures) picturesEnabled_ = false;
    }
  }
  return entry.program.name() != 0 ? &entry.program : nullptr;
}

void Renderer::reloadShaders() {
  palette_.reloadIfChanged();
  post_.reloadIfChanged();
  for (LazyProgram* entry : {&crt_, &pictures_, &sprites_}) {
    if (entry->tried) entry->program.reloadIfChanged();
  }
}

void Renderer::readWindowPixels(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& rgb) const {
  if (width <= 0 || height <= 0) {
    rgb.clear();
    return;
  }
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

}  // namespace lumen
