// How the App looks: the remembered switches (fullscreen, CRT, pictures,
// trail), the replacement pictures and sprites, the frame size and screenshots.
#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include "app/app.h"
#include "app/app_clock.h"
#include "base/files.h"
#include "base/log.h"
#include "render/gl_functions.h"
#include "render/png.h"
#include "render/table_sprites.h"

namespace lumen {

// Nothing happens while filming. Otherwise fullscreen is entered when the command line asks or
// fullscreen.txt holds '1': the window is cleared to black and shown first, so the switch starts
// from a black window, and SDL_SyncWindow waits for the change so the logged time covers all of
// it.
void App::enterRememberedFullscreen() {
  if (options_.video) return;
  if (!options_.fullscreen && readSwitch("fullscreen.txt") != '1') return;
  const std::int64_t start = steadyNanoseconds();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  window_.swap();
  window_.setFullscreen(true);
  SDL_SyncWindow(window_.handle());
  // Nanoseconds over a million give whole milliseconds, e.g. 250,000,000 ns logs as 250 ms.
  const std::int64_t took = (steadyNanoseconds() - start) / 1000000;
  logInfo("fullscreen reached in " + std::to_string(took) + " ms");
}

// The asked scale is fitted to the primary display's usable area, or to 1920 by 1080 when that
// cannot be read; init multiplies the window's base size by the result, and a changed scale is
// logged.
int App::windowScale() const {
  SDL_Rect usable{};
  if (!SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable)) {
    usable = {0, 0, 1920, 1080};  // a common display when this one cannot be asked
  }
  const std::int32_t scale = fittingScale(options_.scale, usable.w, usable.h);
  if (scale != options_.scale) {
    logInfo("window scale " + std::to_string(options_.scale) + " does not fit the display; using " +
            std::to_string(scale));
  }
  return scale;
}

// Without a per-user folder the answer is nullopt, which equals neither '0' nor '1': callers
// testing != '0' (hd, trail) then treat the switch as on, and those testing == '1' (crt,
// fullscreen) as off.
std::optional<char> App::readSwitch(const char* name) const {
  if (perUserFolder_.empty()) return std::nullopt;
  return readSwitchFile(perUserFolder_ / name);
}

void App::writeSwitch(const char* name, bool on) {
  if (!perUserFolder_.empty()) writeSwitchFile(perUserFolder_ / name, on);
}

// Called from draw before the swap, once drawnFrames_ reaches the asked frame. A failed write sets
// exit code 1, and either way running_ goes false so the loop ends.
void App::takeScreenshot() {
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  std::vector<std::uint8_t> rgb;
  renderer_->readWindowPixels(width, height, rgb);
  // The back buffer comes bottom row first; the file starts with the top row.
  if (writePng(*options_.screenshot, rgb, width, height, true)) {
    logInfo("screenshot written to " + pathText(*options_.screenshot));
  } else {
    logError("cannot write the screenshot to " + pathText(*options_.screenshot));
    exitCode_ = 1;
  }
  running_ = false;
}

// The frame is remade, and so emptied, only when its size changes; the pixel aspect is handed over
// on every call, held at 1.0 by the square-pixels option.
void App::setFrameSize(std::int32_t width, std::int32_t height, double pixelAspect) {
  if (frame_.width() != width || frame_.height() != height) frame_ = PaletteFrame(width, height);
  renderer_->setPixelAspect(options_.squarePixels ? 1.0 : pixelAspect);
}

void App::setCrt(bool on) {
  crt_ = on;
  renderer_->setCrtEnabled(on);
  writeSwitch("crt.txt", on);
  logInfo(std::string("CRT look ") + (on ? "on" : "off"));
}

// No member keeps this state; the renderer's flag is the only record, read back by draw and by
// F10.
void App::setHd(bool on) {
  renderer_->setPicturesEnabled(on);
  writeSwitch("hd.txt", on);
  logInfo(std::string("replacement pictures ") + (on ? "on" : "off"));
}

// The --hd-dir folder wins over the downloaded set; with neither there is no path, so only
// built-in pictures are used.
std::optional<std::filesystem::path> App::picturePath(const std::string& name) const {
  if (options_.hdDir) return *options_.hdDir / (name + ".png");
  if (artSetFolder_) return *artSetFolder_ / (name + ".png");
  return std::nullopt;
}

// Ids run from 1 to pictureSlots - 1. A missing file is skipped silently and an unreadable one is
// logged and skipped. The leftRepeat picture's size is kept for openIntro to hand to each intro
// screen.
void App::loadPictures() {
  int count = 0;
  for (int id = 1; id < pictureSlots; ++id) {
    const std::optional<std::filesystem::path> path = picturePath(pictureName(id));
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) continue;
    const PngImage picture = readPng(*path);
    if (!picture.valid) {
      logError("cannot read " + pathText(*path));
      continue;
    }
    renderer_->setPicture(id, picture.pixels, picture.width, picture.height);
    if (id == leftRepeat) {
      leftRepeatWidth_ = picture.width;
      leftRepeatHeight_ = picture.height;
    }
    ++count;
  }
  if (count > 0) logInfo("replacement pictures: " + std::to_string(count));
}

// Needs an open table. Flipper i's file is named by the table number, its side and its rank on
// that side, e.g. table 2's first left flipper is flipper2_left and its second flipper2_left2.
// Without a readable file, the shape's own sprite in the table's colours is used; bit i of
// fileFlippers_ marks the file sprites for draw.
void App::loadSprites() {
  renderer_->clearSprites();
  fileFlippers_ = 0;
  const Palette colours = table_->colours();
  const std::string number = std::to_string(tableIndex_ + 1);
  const auto fromFile = [this](const std::string& name, PngImage& picture) {
    const std::optional<std::filesystem::path> path = picturePath(name);
    std::error_code error;
    if (!path || !std::filesystem::exists(*path, error)) return false;
    picture = readPng(*path);
    if (!picture.valid) logError("cannot read " + pathText(*path));
    return picture.valid;
  };
  const auto& shapes = table_->flipperShapes().shapes();
  int lefts = 0, rights = 0, files = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const FlipperShape& shape = shapes[i];
    const int side = shape.left ? ++lefts : ++rights;
    const std::string name =
        "flipper" + number + (shape.left ? "_left" : "_right") + (side > 1 ? std::to_string(side) : "");
    PngImage picture;
    if (fromFile(name, picture)) {
      renderer_->setSprite(static_cast<int>(i), picture.pixels, picture.width, picture.height);
      fileFlippers_ = static_cast<std::uint8_t>(fileFlippers_ | (1u << i));
      ++files;
    } else {
      renderer_->setSprite(static_cast<int>(i), flipperSprite(shape, colours), shape.width, shape.height);
    }
  }
  if (files > 0) {
    logInfo("flipper pictures: " + std::to_string(files) + " of " + std::to_string(shapes.size()));
  }
  PngImage ball;
  // The table's own ball file comes before the shared one, e.g. table 3 tries ball3.png, then
  // ball.png.
  if (fromFile("ball" + number, ball) || fromFile("ball", ball)) {
    renderer_->setSprite(ballSpriteSlot, ball.pixels, ball.width, ball.height);
    logInfo("ball picture: " + std::to_string(ball.width) + "x" + std::to_string(ball.height));
  } else {
    const TableGraphics& graphics = table_->graphics();
    renderer_->setSprite(ballSpriteSlot, ballSprite(graphics, colours), graphics.ballWidth, graphics.ballHeight);
  }
}

// Only the flag and its switch file change; draw copies trail_ into art_ every frame.
void App::setTrail(bool on) {
  trail_ = on;
  writeSwitch("trail.txt", on);
  logInfo(std::string("ball trail ") + (on ? "on" : "off"));
}

}  // namespace lumen
