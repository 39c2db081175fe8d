#pragma once
// Turns a palette frame into the window's picture: a palette pass expands the
// indices into colours offscreen, then the post pass (crisp or smoothed) or
// the CRT pass scales the result into a letterboxed viewport.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "render/art_frame.h"
#include "render/palette_frame.h"
#include "render/render_target.h"
#include "render/screen_modes.h"
#include "render/shader_program.h"

namespace lumen {

class Renderer {
 public:
  // The programs built on the first frame that needs them.
  enum class LazyPass { crt, pictures, sprites };

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Makes the textures and the scene target for a frame of the size given and
  // builds the palette and post programs from the shader folder. False when
  // either program fails (its error line is logged).
  bool setUp(const std::filesystem::path& shaderFolder, std::int32_t width, std::int32_t height, double pixelAspect);

  void setSmoothing(bool on) { smoothing_ = on; }
  void setPixelAspect(double aspect) { pixelAspect_ = aspect; }
  void setCrtEnabled(bool on) { crtEnabled_ = on; }
  bool crtEnabled() const { return crtEnabled_; }
  void setPicturesEnabled(bool on) { picturesEnabled_ = on; }
  bool picturesEnabled() const { return picturesEnabled_; }

  void setPalette(std::span<const std::uint8_t, 768> palette);
  // Draws into the window's back buffer, whose size in pixels is given;
  // `seconds` is the time since the main loop began. `art` adds the
  // replacement pictures and sprites it lists.
  void drawFrame(const PaletteFrame& frame, std::int32_t outputWidth, std::int32_t outputHeight, double seconds,
                 const ArtFrame* art = nullptr);

  // Replacement pictures (slots 1 to 21) and sprites (slots 0 to 3), RGBA
  // rows top first.
  void setPicture(int id, std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);
  std::uint32_t loadedPictures() const { return loadedPictures_; }
  void setSprite(int slot, std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);
  void clearSprites();
  // Rebuilds every program whose files changed since it was last built.
  void reloadShaders();

  // The program of a pass built on first use: tries it once, logging the
  // pass's own message on failure (which also switches the CRT look or the
  // replacement pictures off). Null while the program is not built.
  const ShaderProgram* lazyProgram(LazyPass pass);

  // The viewport of the last frame drawn, in window pixels from the bottom left.
  Viewport viewport() const { return viewport_; }

  // The window's back buffer as tightly packed RGB rows, bottom row first.
  void readWindowPixels(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& rgb) const;

 private:
  struct LazyProgram {
    LazyProgram(const char* file, const char* message) : fragmentFile(file), failureMessage(message) {}
    const char* fragmentFile;
    const char* failureMessage;
    bool tried = false;
    ShaderProgram program;
  };

  LazyProgram& lazy(LazyPass pass);
  void resizeIndexTexture(std::int32_t width, std::int32_t height);
  void drawTriangle() const;
  void clearWindow(std::int32_t windowWidth, std::int32_t windowHeight) const;
  // Whether the art frame can be drawn over this frame.
  bool drawsArt(const PaletteFrame& frame, const ArtFrame* art) const;
  void drawPictures(const ArtFrame& art);
  void drawSprites(const ArtFrame& art);

  std::filesystem::path shaderFolder_;
  ShaderProgram palette_;
  ShaderProgram post_;
  LazyProgram crt_{"crt-lottes.frag", "the CRT shader failed to load; showing the picture without it"};
  LazyProgram pictures_{"hd.frag", "the replacement-picture shader failed to load; showing the original pictures"};
  LazyProgram sprites_{"sprite.frag", "the flipper shader failed to load; the drawn positions are used instead"};

  std::uint32_t vertexArray_ = 0;
  std::uint32_t indexTexture_ = 0;
  std::uint32_t paletteTexture_ = 0;
  std::int32_t paletteRows_ = 0;
  RenderTarget scene_;
  RenderTarget art_;
  std::uint32_t mapTexture_ = 0;
  std::int32_t mapWidth_ = 0, mapHeight_ = 0;
  std::array<std::uint32_t, pictureSlots> pictureTextures_{};
  std::uint32_t loadedPictures_ = 0;
  struct Sprite {
    std::uint32_t texture = 0;
    std::int32_t width = 0, height = 0;
  };
  std::array<Sprite, spriteSlots> spriteTextures_{};
  std::int32_t frameWidth_ = 0;
  std::int32_t frameHeight_ = 0;
  double pixelAspect_ = 1.0;
  bool smoothing_ = false;
  bool crtEnabled_ = false;
  bool picturesEnabled_ = false;
  Viewport viewport_;
};

}  // namespace lumen
