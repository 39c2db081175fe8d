#include "app/app.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/files.h"
#include "app/key_codes.h"
#include "data/data_error.h"
#include "engine/derived_offset_maps.h"
#include "tables/flow.h"
#include "app/log.h"
#include "online/game_files_offer.h"
#include "online/http.h"
#include "render/gl_functions.h"
#include "render/png.h"

namespace lumen {

namespace {
constexpr const char* windowTitle = "Tiltmania: Lumen!";
constexpr double stepSeconds = 1.0 / 60.0;

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// "%f", cut to its first `width` characters.
std::string statNumber(double value, std::size_t width) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return std::string(text).substr(0, width);
}

// The release's page in the player's browser; false (the error logged) when
// the system cannot open it.
bool openReleasePage(const std::string& url) {
  if (SDL_OpenURL(url.c_str())) return true;
  logError(std::string("cannot open the page: ") + SDL_GetError());
  return false;
}
}  // namespace

App::App(Options options) : options_(std::move(options)) {}

App::~App() = default;

int App::run() {
  try {
    if (!init()) {
      shutdown();
      return 1;
    }
    loop();
    shutdown();
    return exitCode_;
  } catch (const std::exception& error) {
    logError(error.what());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, windowTitle, error.what(), window_.handle());
    shutdown();
    return 1;
  }
}

bool App::init() {
  // 1. Metadata.
  SDL_SetAppMetadata(windowTitle, nullptr, "org.lumen.tiltmania");
  // 2. SDL.
  if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    logError(std::string("SDL_Init: ") + SDL_GetError());
    return false;
  }
  sdlStarted_ = true;
  // 3. Folders.
  perUserFolder_ = perUserFolder();
  if (perUserFolder_.empty()) {
    logInfo("this system gives no per-user folder; settings, high scores and switches are not saved");
  }
  shaderFolder_ = baseFolder() / "shaders";
  // 4. The picture-set and release questions, answered in the background.
  startOnlineQueries();
  // 5. The window, 320 by 240 times the scale.
  const int scale = windowScale();
  if (!window_.openWindow(windowTitle, windowWidth * scale, windowHeight * scale)) return false;
  // 6. Fullscreen as remembered or asked for.
  enterRememberedFullscreen();
  // 7 to 9. OpenGL and the renderer.
  if (!loadGlFunctions()) {
    logError("this computer's OpenGL is missing what the renderer needs (4.1 core)");
    return false;
  }
  renderer_ = std::make_unique<Renderer>();
  if (!renderer_->setUp(shaderFolder_, 640, 480, 1.0)) return false;
  setFrameSize(640, 480, 1.0);
  renderer_->setSmoothing(options_.smooth);
  // 10. The CRT look: the option, else the remembered switch.
  setCrt(options_.crt ? *options_.crt : readSwitch("crt.txt") == '1');
  // 11. The letters of the start-up questions.
  std::optional<std::filesystem::path> installedSet;
  if (!perUserFolder_.empty()) {
    if (std::optional<InstalledArtSet> set = readInstalledSet(perUserFolder_)) installedSet = set->folder;
  }
  letters_ = loadPromptLetters(options_.hdDir, installedSet, baseFolder());
  PromptWindow prompts(window_, *renderer_, frame_, letters_,
                       [this](const SDL_Event& event) { handleWindowEvent(event); });
  // Without a per-user folder nothing could be put in place or remembered:
  // nothing is asked.
  PromptScreens* screens = letters_.empty() || perUserFolder_.empty() ? nullptr : &prompts;
  // 12 and 13. The game's files (offered for download when there are none),
  // settings and high scores.
  std::optional<std::filesystem::path> folder;
  if (!findGameFolder(prompts, folder)) return false;
  if (!folder) {
    logError("the Tiltmania data files were not found");
    showMissingFiles(perUserFolder_);
    return false;
  }
  gameFiles_ = makeGameFiles(*folder);
  logInfo("game data: " + pathText(gameFiles_->folder()));
  SavedGameState saved = readSettings(perUserFolder_, gameFiles_->folder());
  settings_ = saved.settings;
  highScores_ = saved.highScores;
  if (options_.screenMode) settings_[GameSettings::screenMode] = *options_.screenMode;
  // 14. The picture-set and release offers. Without prompt letters nothing is
  // asked: the installed set is noted and the answers are left unused. The
  // window closed while they wait or ask (which answers a question NO) ends
  // the game as a quit does, as does the release page opened.
  const bool quit =
      !options_.hdDir && !offerArtSet(perUserFolder_, artQuery_.valid() ? &artQuery_ : nullptr, screens, artSetFolder_);
  if (quit || prompts.quitAsked() ||
      !offerRelease(perUserFolder_, releaseQuery_.valid() ? &releaseQuery_ : nullptr, screens, openReleasePage) ||
      prompts.quitAsked()) {
    running_ = false;
    return true;
  }
  // What the questions drew is not left on the screen.
  frame_ = PaletteFrame(frame_.width(), frame_.height());
  // 16. Replacement pictures and the ball trail: remembered, the options override.
  renderer_->setPicturesEnabled(readSwitch("hd.txt") != '0');
  if (options_.hd) setHd(*options_.hd);
  trail_ = readSwitch("trail.txt") != '0';
  if (options_.trail) setTrail(*options_.trail);
  // 17. Sound; without a device the music's time is advanced by the steps.
  audioOpened_ = audio_.open(48000);
  // 18. Online scores: a sending pass for what waits in the outbox.
  onlineScores_ = std::make_unique<OnlineScores>(perUserFolder_);
  onlineScores_->start();
  // 19. The first screen.
  if (options_.table >= 1 && options_.table <= 4 && !openTable(options_.table - 1)) return false;
  return true;
}

bool App::findGameFolder(PromptWindow& prompts, std::optional<std::filesystem::path>& folder) {
  folder = locateGameFolder(options_, perUserFolder_);
  // A download lands in the per-user folder: it is offered only when that is
  // where the game looks, and not when a copy is already there.
  if (folder || options_.dataDir || perUserFolder_.empty() || letters_.empty()) return true;
  const bool taken = offerGameFiles(
      perUserFolder_, [&prompts] { return prompts.askYesNo({"YOU LEGALLY OWN", "TILTMANIA", "TO PLAY LUMEN?"}); },
      [&prompts](double seconds) {
        prompts.dropEvents();
        prompts.showBusy(seconds, "DOWNLOADING GAME FILES", {});
      });
  if (!taken) return false;
  folder = locateGameFolder(options_, perUserFolder_);
  return true;
}

void App::startOnlineQueries() {
  if (options_.video || options_.screenshot) return;
  if (!options_.hdDir) {
    artQuery_ = std::async(std::launch::async, [] {
                  std::string reason;
                  std::optional<ArtSet> set = fetchArtSet(&reason);
                  if (!set) logInfo("HD pictures: no word from the server (" + reason + ")");
                  return set;
                }).share();
  }
  if (!programVersion().empty()) {
    releaseQuery_ = std::async(std::launch::async, [] {
                      std::string reason;
                      std::optional<ReleaseInfo> release = fetchRelease(&reason);
                      if (!release) logInfo("new release: no word from the server (" + reason + ")");
                      return release;
                    }).share();
  }
}

Recording App::newStart() const {
  Recording start;
  start.table = static_cast<std::uint8_t>(tableIndex_);
  start.seed = static_cast<std::uint64_t>(steadyNanoseconds());
  start.settings = settings_.bytes;
  start.highScores = highScoreBytes(highScores_[static_cast<std::size_t>(tableIndex_)]);
  return start;
}

bool App::openTable(int table) {
  closeTable();
  tableIndex_ = table & 3;
  std::optional<Bytes> program = readFile(gameFiles_->tableProgram(tableIndex_));
  std::optional<Bytes> music = readFile(gameFiles_->tableMusic(tableIndex_));
  try {
    if (!program || !music) throw DataError("cannot read the table files");
    tableProgram_ = std::move(*program);
    tableMusic_ = std::move(*music);
    tableMaps_ = mapsFor(tableIndex_, *gameFiles_, perUserFolder_);
    replaceTable(std::make_unique<TableScreen>(tableProgram_, tableMusic_, newStart(), tableMaps_));
  } catch (const DataError& error) {
    // Back to the start without a table: the message is shown and the run ends.
    logError(error.what());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, windowTitle, error.what(), window_.handle());
    return false;
  }
  logInfo("opened table " + std::to_string(tableIndex_ + 1));
  return true;
}

void App::newGame() {
  Recording start = newStart();
  start.settings = table_->settings().bytes;
  start.highScores = highScoreBytes(table_->highScores());
  try {
    replaceTable(std::make_unique<TableScreen>(tableProgram_, tableMusic_, start, tableMaps_));
  } catch (const DataError& error) {
    // Back to the start without a screen, as when a table fails in play.
    logError(error.what());
    closeTable();
  }
}

void App::replaceTable(std::unique_ptr<TableScreen> screen) {
  audio_.setSource(nullptr);
  table_ = std::move(screen);
  setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
  TableScreen* playing = table_.get();
  audio_.setSource([playing](float* frames, std::int32_t count) { playing->mixAudio(frames, count); });
}

void App::closeTable() {
  audio_.setSource(nullptr);
  table_.reset();
}

void App::stepTable() {
  table_->step();
  if (!audioOpened_) table_->advanceMusic(stepSeconds);
  if (table_->takeSettingsChanged()) {
    settings_ = table_->settings();
    if (!perUserFolder_.empty()) writeSettings(perUserFolder_, settings_);
  }
  if (table_->takeHighScoresChanged()) {
    highScores_[static_cast<std::size_t>(tableIndex_)] = table_->highScores();
    if (!perUserFolder_.empty()) writeHighScores(perUserFolder_, tableIndex_, table_->highScores());
  }
}

void App::enterRememberedFullscreen() {
  if (options_.video) return;
  if (!options_.fullscreen && readSwitch("fullscreen.txt") != '1') return;
  const std::int64_t start = steadyNanoseconds();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  window_.swap();
  window_.setFullscreen(true);
  SDL_SyncWindow(window_.handle());
  const std::int64_t took = (steadyNanoseconds() - start) / 1000000;
  logInfo("fullscreen reached in " + std::to_string(took) + " ms");
}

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

std::optional<char> App::readSwitch(const char* name) const {
  if (perUserFolder_.empty()) return std::nullopt;
  return readSwitchFile(perUserFolder_ / name);
}

void App::writeSwitch(const char* name, bool on) {
  if (!perUserFolder_.empty()) writeSwitchFile(perUserFolder_ / name, on);
}

void App::loop() {
  const std::int64_t start = steadyNanoseconds();
  std::int64_t previous = start;
  double sinceShaderCheck = 0;
  while (running_) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_EVENT_QUIT) running_ = false;
      if (handleWindowEvent(event)) continue;
      handleKey(event);
    }
    const std::int64_t now = steadyNanoseconds();
    // A film or a screenshot shows the frames of a fixed number of steps.
    const double d = options_.video || options_.screenshot ? stepSeconds : std::min(0.1, (now - previous) / 1e9);
    update(d);
    if (options_.stats) {
      updateMs_ += (steadyNanoseconds() - now) / 1e6;
      longestMs_ = std::max(longestMs_, d * 1000);
      frameSeconds_ += d;
      if (++statFrames_ == 60 && frameSeconds_ > 0) {
        logInfo("stats: " + statNumber(statFrames_ / frameSeconds_, 5) + " frames a second, update " +
                statNumber(updateMs_ / statFrames_, 4) + " ms, draw " + statNumber(drawMs_ / statFrames_, 4) +
                " ms, waiting for the screen " + statNumber(waitMs_ / statFrames_, 4) + " ms, longest frame " +
                statNumber(longestMs_, 5) + " ms");
        updateMs_ = drawMs_ = waitMs_ = longestMs_ = frameSeconds_ = 0;
        statFrames_ = 0;
      }
    }
    sinceShaderCheck += d;
    if (sinceShaderCheck > 1) {
      renderer_->reloadShaders();
      sinceShaderCheck = 0;
    }
    draw((now - start) / 1e9);
    previous = now;
  }
}

void App::shutdown() {
  // Transfers still running (a start-up question, a sending pass) end now.
  cancelHttpTransfers();
  audio_.close();
  table_.reset();
  // The renderer's textures and programs go while their context is there.
  renderer_.reset();
  window_.close();
  if (sdlStarted_) {
    SDL_Quit();
    sdlStarted_ = false;
  }
}

void App::update(double seconds) {
  accumulator_ += seconds;
  while (accumulator_ >= stepSeconds) {
    accumulator_ -= stepSeconds;
    if (!table_) continue;
    stepTable();
    if (table_->ended()) {
      // Until the chooser exists, leaving the table (or its failure) leaves
      // the window without a screen.
      if (table_->errorText().empty()) settings_ = table_->settings();
      logDebug("left table " + std::to_string(tableIndex_ + 1));
      closeTable();
      frame_ = PaletteFrame(frame_.width(), frame_.height());
      return;
    }
    setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
  }
}

void App::draw(double seconds) {
  palette_.fill(0);
  if (table_) {
    setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
    table_->render(frame_, palette_);
  }
  const std::int64_t drawStart = steadyNanoseconds();
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  renderer_->setPalette(palette_);
  renderer_->drawFrame(frame_, width, height, seconds);
  if (options_.screenshot && ++drawnFrames_ == options_.screenshotFrame) takeScreenshot();
  const std::int64_t swapStart = steadyNanoseconds();
  window_.swap();
  if (options_.stats) {
    drawMs_ += (swapStart - drawStart) / 1e6;
    waitMs_ += (steadyNanoseconds() - swapStart) / 1e6;
  }
}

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

void App::setFrameSize(std::int32_t width, std::int32_t height, double pixelAspect) {
  if (frame_.width() != width || frame_.height() != height) frame_ = PaletteFrame(width, height);
  pixelAspect_ = options_.squarePixels ? 1.0 : pixelAspect;
  renderer_->setPixelAspect(pixelAspect_);
}

bool App::handleFullscreen(const SDL_Event& event) {
  if (event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat &&
      (event.key.key == SDLK_F11 || (event.key.key == SDLK_F && (event.key.mod & SDL_KMOD_GUI)))) {
    window_.setFullscreen(!window_.fullscreen());
    return true;
  }
  if (event.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN || event.type == SDL_EVENT_WINDOW_LEAVE_FULLSCREEN) {
    const bool on = event.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN;
    if (window_.fullscreen() != on) window_.noteFullscreen(on);
    writeSwitch("fullscreen.txt", on);
    return true;
  }
  return false;
}

bool App::handleWindowEvent(const SDL_Event& event) {
  if (handleFullscreen(event)) return true;
  switch (event.type) {
    case SDL_EVENT_WINDOW_MOUSE_ENTER:
    case SDL_EVENT_MOUSE_MOTION:
      window_.setCursorHidden(true);
      break;
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      if (SDL_GetMouseFocus() == window_.handle()) window_.setCursorHidden(true);
      break;
    case SDL_EVENT_WINDOW_MOUSE_LEAVE:
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      window_.setCursorHidden(false);
      break;
    default:
      break;
  }
  return false;
}

void App::handleKey(const SDL_Event& event) {
  if ((event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP) || event.key.repeat) return;
  const bool down = event.type == SDL_EVENT_KEY_DOWN;
  if (down && event.key.key == SDLK_F9) {
    setCrt(!crt_);
    return;
  }
  if (down && event.key.key == SDLK_F8 && table_ && table_->table().pauseState() == 1) {
    setTrail(!trail_);
    return;
  }
  const int code = keyCode(event.key.key);
  if (code == 0 || !table_) return;
  if (down && table_->startsNewGame(code)) newGame();
  if (table_) table_->key(code, down);
}

void App::setCrt(bool on) {
  crt_ = on;
  renderer_->setCrtEnabled(on);
  writeSwitch("crt.txt", on);
  logInfo(std::string("CRT look ") + (on ? "on" : "off"));
}

void App::setHd(bool on) {
  renderer_->setPicturesEnabled(on);
  writeSwitch("hd.txt", on);
  logInfo(std::string("replacement pictures ") + (on ? "on" : "off"));
}

void App::setTrail(bool on) {
  trail_ = on;
  writeSwitch("trail.txt", on);
  logInfo(std::string("ball trail ") + (on ? "on" : "off"));
}

}  // namespace lumen
