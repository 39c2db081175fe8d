/*
 * Draws a palette frame into the window in two passes. Each frame's byte indices are uploaded to
 * an integer texture on unit 0 and expanded through a 256-entry palette texture on unit 1, into
 * the frame-sized scene target, or, when an art frame applies, into a viewport-sized art target
 * over which replacement pictures and sprites are then drawn. That target is then scaled into a
 * letterboxed viewport by the CRT program or the post program. The CRT, picture and sprite
 * programs are loaded only when first needed, and a failed CRT or picture load switches that
 * feature off.
 */
#include "render/renderer.h"

#include <algorithm>

#include "base/log.h"
#include "render/gl_functions.h"

namespace lumen {

namespace {
// Every program pairs its fragment shader with this vertex shader.
constexpr const char* vertexFile = "fullscreen.vert";
}  // namespace

Renderer::Renderer() = default;

// Only nonzero names were ever generated, so zero ones are skipped.
Renderer::~Renderer() {
  if (vertexArray_ != 0) gl.deleteVertexArrays(1, &vertexArray_);
  if (indexTexture_ != 0) glDeleteTextures(1, &indexTexture_);
  if (paletteTexture_ != 0) glDeleteTextures(1, &paletteTexture_);
  if (mapTexture_ != 0) glDeleteTextures(1, &mapTexture_);
  for (std::uint32_t& texture : pictureTextures_) {
    if (texture != 0) glDeleteTextures(1, &texture);
  }
  clearSprites();
}

namespace {
// A texture read by exact texel on the given unit, left bound there.
// Integer textures must be: anything but nearest would leave them incomplete.
std::uint32_t makeNearestTexture(std::uint32_t unit) {
  std::uint32_t texture = 0;
  glGenTextures(1, &texture);
  // The given unit is left active; setUp switches back to unit 0 afterwards.
  gl.activeTexture(unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

// An RGBA texture of a picture or sprite, linear, clamped; pictures get
// mipmaps and trilinear minification.
std::uint32_t makeRgbaTexture(std::uint32_t texture, std::span<const std::uint8_t> rgba, std::int32_t width,
                              std::int32_t height, bool mipmaps, bool repeatRows) {
  // An existing name is reused, so loading a slot again replaces its picture in place.
  if (texture == 0) glGenTextures(1, &texture);
  // Unit 3 is where both the picture and sprite programs read this texture, so uploading here
  // leaves units 0 to 2 as they were.
  gl.activeTexture(GL_TEXTURE3);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatRows ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  if (mipmaps) gl.generateMipmap(GL_TEXTURE_2D);
  // Unit 0 is made active again, as the rest of the renderer expects.
  gl.activeTexture(GL_TEXTURE0);
  return texture;
}
}  // namespace

void Renderer::setPicture(int id, std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
  // Slot 0, slots past the range, empty sizes and too little data are ignored; a 2 by 3 picture
  // needs at least 24 bytes.
  if (id <= 0 || id >= pictureSlots || width <= 0 || height <= 0 ||
      rgba.size() < 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  auto& texture = pictureTextures_[static_cast<std::size_t>(id)];
  // Only the leftRepeat picture repeats vertically; every other picture clamps.
  texture = makeRgbaTexture(texture, rgba, width, height, true, id == leftRepeat);
  // One bit per slot records what is loaded; drawsArt and drawPictures test it.
  loadedPictures_ |= 1u << id;
}

void Renderer::setSprite(int slot, std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height) {
  if (slot < 0 || slot >= spriteSlots || width <= 0 || height <= 0 ||
      rgba.size() < 4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return;
  }
  Sprite& sprite = spriteTextures_[static_cast<std::size_t>(slot)];
  sprite.texture = makeRgbaTexture(sprite.texture, rgba, width, height, false, false);
  sprite.width = width;
  // The stored width marks the slot as filled; drawSprites skips slots whose width is 0.
  sprite.height = height;
}

void Renderer::clearSprites() {
  for (Sprite& sprite : spriteTextures_) {
    if (sprite.texture != 0) glDeleteTextures(1, &sprite.texture);
    // Resetting to zeros keeps the destructor, which calls this again, from deleting a name twice.
    sprite = {};
  }
}

bool Renderer::setUp(const std::filesystem::path& shaderFolder, std::int32_t width, std::int32_t height,
                     double pixelAspect) {
  shaderFolder_ = shaderFolder;
  pixelAspect_ = pixelAspect;
  gl.genVertexArrays(1, &vertexArray_);

  // Indices live on unit 0 and the palette on unit 1, the units drawFrame later gives to uIndices
  // and uPalette.
  indexTexture_ = makeNearestTexture(GL_TEXTURE0);
  resizeIndexTexture(width, height);
  paletteTexture_ = makeNearestTexture(GL_TEXTURE1);
  gl.activeTexture(GL_TEXTURE0);
  // paletteRows_ is still 0 here, so this first call defines the palette texture with
  // glTexImage2D.
  setPalette(Palette{});

  std::filesystem::path vertex = shaderFolder_ / vertexFile;
  // The post program is not loaded when the palette program fails.
  return palette_.load(vertex, shaderFolder_ / "palette.frag") && post_.load(vertex, shaderFolder_ / "post.frag");
}

void Renderer::resizeIndexTexture(std::int32_t width, std::int32_t height) {
  frameWidth_ = width;
  frameHeight_ = height;
  gl.activeTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, indexTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One unsigned byte per pixel, defined without data; drawFrame fills it each frame with
  // glTexSubImage2D.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8UI, width, height, 0, GL_RED_INTEGER, GL_UNSIGNED_BYTE, nullptr);
  scene_.resize(width, height);
}

// The 768 bytes are 256 RGB entries in a single row.
void Renderer::setPalette(std::span<const std::uint8_t, 768> palette) {
  constexpr std::int32_t rows = 1;
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The first upload defines the texture; later ones only replace its contents.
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

// The art must list at least one loaded picture, match the frame's size, and carry four map
// entries per pixel: a 320 by 240 frame needs 307,200.
bool Renderer::drawsArt(const PaletteFrame& frame, const ArtFrame* art) const {
  return art != nullptr && picturesEnabled_ && (art->pictures & loadedPictures_) != 0 && art->width == frame.width() &&
         art->height == frame.height() && art->map.size() == 4 * frame.pixels().size();
}

void Renderer::drawFrame(const PaletteFrame& frame, std::int32_t windowWidth, std::int32_t windowHeight,
                         double seconds, const ArtFrame* art) {
  if (frame.width() == 0 || frame.height() == 0) {
    clearWindow(windowWidth, windowHeight);  // nothing to show yet
    return;
  }
  // A frame of a new size redefines the index texture and the scene target before the upload.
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

  // The viewport is kept for viewport() and also sizes the art target.
  viewport_ = letterbox(frameWidth_, frameHeight_, pixelAspect_, windowWidth, windowHeight);

  // The palette pass, into the frame-sized scene target, or with pictures
  // into the art target at the viewport's size.
  const bool withArt = drawsArt(frame, art) && lazyProgram(LazyPass::pictures) != nullptr;
  if (withArt) {
    // The art target is at least 1 by 1, even for an empty viewport.
    art_.resize(std::max(1, viewport_.width), std::max(1, viewport_.height));
    // A resize leaves the art target's own texture on unit 0, where the
    // palette pass reads the indices.
    glBindTexture(GL_TEXTURE_2D, indexTexture_);
  }
  // The final pass reads whichever target the palette pass drew into.
  const RenderTarget& target = withArt ? art_ : scene_;
  gl.bindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
  glViewport(0, 0, target.width(), target.height());
  gl.activeTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, paletteTexture_);
  gl.activeTexture(GL_TEXTURE0);
  palette_.use();
  // The sampler uniforms name texture units, not texture names.
  gl.uniform1i(palette_.uniform("uIndices"), 0);
  gl.uniform1i(palette_.uniform("uPalette"), 1);
  drawTriangle();
  if (withArt) {
    // Pictures are drawn before sprites, which rely on the map texture drawPictures leaves bound
    // on unit 2.
    drawPictures(*art);
    if (!art->sprites.empty()) drawSprites(*art);
    // The pictures and sprites leave unit 3 active, and the final pass binds on unit 0, so it is
    // made active again.
    gl.activeTexture(GL_TEXTURE0);
  }

  // The final pass, into the letterboxed viewport of a black window.
  clearWindow(windowWidth, windowHeight);
  glViewport(viewport_.x, viewport_.y, viewport_.width, viewport_.height);
  // Unit 0 is active here, so the target's texture replaces the index texture for the final pass.
  glBindTexture(GL_TEXTURE_2D, target.texture());
  auto sceneWidth = static_cast<float>(target.width());
  auto sceneHeight = static_cast<float>(target.height());

  // A failed CRT load clears crtEnabled_ inside lazyProgram, and the post program is used instead.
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
    // Negative times are sent as 0.
    gl.uniform1f(post_.uniform("uTime"), seconds > 0.0 ? static_cast<float>(seconds) : 0.0f);
    gl.uniform1f(post_.uniform("uFilter"), smoothing_ ? 1.0f : 0.0f);
  }
  drawTriangle();
  gl.bindVertexArray(0);
}

void Renderer::drawPictures(const ArtFrame& art) {
  const ShaderProgram* program = lazyProgram(LazyPass::pictures);
  if (program == nullptr) return;
  // The map texture is made on first use, on unit 2.
  if (mapTexture_ == 0) mapTexture_ = makeNearestTexture(GL_TEXTURE2);
  gl.activeTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, mapTexture_);
  // Alignment 2 matches the 16-bit map entries.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  // A changed map size redefines the texture; otherwise only its contents are replaced.
  if (mapWidth_ != art.width || mapHeight_ != art.height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16UI, art.width, art.height, 0, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT,
                 art.map.data());
    mapWidth_ = art.width;
    mapHeight_ = art.height;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, art.width, art.height, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, art.map.data());
  }
  program->use();
  gl.uniform1i(program->uniform("uMap"), 2);
  gl.uniform1i(program->uniform("uPicture"), 3);
  gl.uniform1i(program->uniform("uPictureLit"), 4);
  gl.uniform3f(program->uniform("uFadeColor"), art.fadeColour[0] / 255.0f, art.fadeColour[1] / 255.0f,
               art.fadeColour[2] / 255.0f);
  // Each slot both loaded and listed in the art frame gets one triangle with its own uniforms.
  for (int id = 1; id < pictureSlots; ++id) {
    const std::uint32_t bit = 1u << id;
    if ((loadedPictures_ & bit) == 0 || (art.pictures & bit) == 0) continue;
    if (id >= firstPlayfieldOn && id < firstPlayfieldOff) continue;  // the lit playfields go with the unlit ones
    gl.activeTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, pictureTextures_[static_cast<std::size_t>(id)]);
    // lit is the id shifted down by the distance between the first unlit and the first lit
    // playfield slot.
    const int lit = id - (firstPlayfieldOff - firstPlayfieldOn);
    // A lit partner is bound on unit 4 only for unlit playfield slots below the plunger picture
    // whose lit slot is loaded; uHasLit tells the shader which case applies.
    const bool hasLit = id >= firstPlayfieldOff && id < plungerPicture && (loadedPictures_ & (1u << lit)) != 0;
    if (hasLit) {
      gl.activeTexture(GL_TEXTURE4);
      glBindTexture(GL_TEXTURE_2D, pictureTextures_[static_cast<std::size_t>(lit)]);
    }
    const auto index = static_cast<std::size_t>(id);
    gl.uniform1ui(program->uniform("uHasLit"), hasLit ? 1u : 0u);
    gl.uniform1ui(program->uniform("uId"), static_cast<std::uint32_t>(id));
    gl.uniform2f(program->uniform("uSourceSize"), art.sourceSize[index][0], art.sourceSize[index][1]);
    gl.uniform1f(program->uniform("uFade"), art.fade[index]);
    gl.uniform1f(program->uniform("uRowStep"), art.rowStep[index]);
    drawTriangle();
  }
}

void Renderer::drawSprites(const ArtFrame& art) {
  const ShaderProgram* program = lazyProgram(LazyPass::sprites);
  if (program == nullptr) return;
  // Blending is on only for the sprites and is switched off again after the loop.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  program->use();
  gl.uniform1i(program->uniform("uMap"), 2);
  gl.uniform1i(program->uniform("uSprite"), 3);
  gl.uniform2f(program->uniform("uFrameSize"), static_cast<float>(art.width), static_cast<float>(art.height));
  gl.uniform1f(program->uniform("uTint"), art.tint);
  for (const ArtSprite& sprite : art.sprites) {
    // Slots out of range or never filled are skipped.
    if (sprite.slot >= spriteSlots) continue;
    const Sprite& texture = spriteTextures_[sprite.slot];
    if (texture.texture == 0 || texture.width == 0) continue;
    gl.activeTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, texture.texture);
    gl.uniform2f(program->uniform("uPivotFrame"), sprite.pivotFrameX, sprite.pivotFrameY);
    gl.uniform2f(program->uniform("uPivotSprite"), sprite.pivotSpriteX, sprite.pivotSpriteY);
    gl.uniform2f(program->uniform("uScale"), sprite.scaleX, sprite.scaleY);
    gl.uniform1f(program->uniform("uAngle"), sprite.angle);
    gl.uniform2f(program->uniform("uClip"), sprite.clipFirst, sprite.clipLast);
    gl.uniform1ui(program->uniform("uHiddenBy"), sprite.hidingCode);
    gl.uniform1f(program->uniform("uOpacity"), sprite.opacity);
    drawTriangle();
  }
  glDisable(GL_BLEND);
}

Renderer::LazyProgram& Renderer::lazy(LazyPass pass) {
  switch (pass) {
    case LazyPass::crt: return crt_;
    case LazyPass::pictures: return pictures_;
    case LazyPass::sprites: return sprites_;
  }
  // An out-of-range enum value falls back to the CRT entry.
  return crt_;
}

const ShaderProgram* Renderer::lazyProgram(LazyPass pass) {
  LazyProgram& entry = lazy(pass);
  // Each lazy program is loaded at most once here; a failure is logged once and not retried on
  // later frames.
  if (!entry.tried) {
    entry.tried = true;
    if (!entry.program.load(shaderFolder_ / vertexFile, shaderFolder_ / entry.fragmentFile)) {
      logError(entry.failureMessage);
      if (pass == LazyPass::crt) crtEnabled_ = false;
      if (pass == LazyPass::pictures) picturesEnabled_ = false;
    }
  }
  // The result follows the program's name rather than the load's outcome, so a program rebuilt
  // later by reloadShaders is returned again.
  return entry.program.name() != 0 ? &entry.program : nullptr;
}

void Renderer::reloadShaders() {
  palette_.reloadIfChanged();
  post_.reloadIfChanged();
  // Lazy programs not yet tried are left for their first use.
  for (LazyProgram* entry : {&crt_, &pictures_, &sprites_}) {
    if (entry->tried) entry->program.reloadIfChanged();
  }
}

void Renderer::readWindowPixels(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& rgb) const {
  if (width <= 0 || height <= 0) {
    rgb.clear();
    return;
  }
  // Three bytes per pixel with pack alignment 1: a 640 by 480 window fills 921,600 bytes.
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
}

}  // namespace lumen
