#include "app/app.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/app_clock.h"
#include "app/table_rumble.h"
#include "app/x_errors.h"
#include "base/data_error.h"
#include "base/error_box.h"
#include "base/files.h"
#include "base/log.h"
#include "data/sha256.h"
#include "online/game_files_offer.h"
#include "online/http.h"
#include "render/gl_functions.h"
#include "render/playback_overlay.h"
#include "render/png.h"
#include "render/table_sprites.h"
#include "replay/filming.h"
#include "replay/recorded_keys.h"
#include "replay/table_files.h"
#include "tables/flow.h"

namespace lumen {

namespace {
constexpr std::int32_t introFrameWidth = 640;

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
    showErrorBox(windowTitle, error.what(), window_.handle(), 1);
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
  logXErrorsInsteadOfExiting();
  // 3. Folders.
  perUserFolder_ = perUserFolder();
  if (perUserFolder_.empty()) {
    logInfo("this system gives no per-user folder; settings, high scores and switches are not saved");
  }
  shaderFolder_ = resourceFolder() / "shaders";
  gamepads_ = std::make_unique<Gamepads>(Controls::load(perUserFolder_));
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
  letters_ = loadPromptLetters(options_.hdDir, installedSet, resourceFolder());
  PromptWindow prompts(window_, *renderer_, frame_, letters_,
                       [this](const SDL_Event& event) { handleWindowEvent(event); });
  prompts.setGamepads(gamepads_.get());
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
  // Pads plugged in before the start whose news the questions' waits let go.
  gamepads_->openConnected();
  // What the questions drew is not left on the screen.
  frame_ = PaletteFrame(frame_.width(), frame_.height());
  // 16. Replacement pictures and the ball trail: remembered, the options override.
  loadPictures();
  renderer_->setPicturesEnabled(readSwitch("hd.txt") != '0');
  if (options_.hd) setHd(*options_.hd);
  trail_ = readSwitch("trail.txt") != '0';
  if (options_.trail) setTrail(*options_.trail);
  // 17. Sound; without a device the music's time is advanced by the steps.
  audioOpened_ = audio_.open(48000);
  // 18. Online scores: a sending pass for what waits in the outbox.
  onlineScores_ = std::make_unique<OnlineScores>(perUserFolder_);
  onlineScores_->start();
  // 19. The first screen: the first recording of the command line that
  // plays, else the table asked for, else the intro.
  while (nextRecording_ < options_.recordings.size()) {
    if (playRecording(options_.recordings[nextRecording_++])) return true;
  }
  if (options_.table >= 1 && options_.table <= 4) return openTable(options_.table - 1);
  openIntro(options_.skipIntro ? 0 : -1);
  return true;
}

bool App::findGameFolder(PromptWindow& prompts, std::optional<std::filesystem::path>& folder) {
  folder = locateGameFolder(options_.dataDir, perUserFolder_);
  // A download lands in the per-user folder: it is offered only when that is
  // where the game looks, and not when a copy is already there.
  if (folder || options_.dataDir || perUserFolder_.empty() || letters_.empty()) return true;
  const bool taken = offerGameFiles(
      perUserFolder_, [&prompts] { return prompts.askYesNo({"YOU LEGALLY OWN", "TILTMANIA", "TO PLAY LUMEN?"}); },
      [&prompts](double seconds, bool stopping) {
        const PromptEvent event = prompts.pollEvents();
        prompts.showBusy(seconds, "DOWNLOADING GAME FILES", stopping ? "STOPPING" : "");
        return event;
      });
  if (!taken) return false;
  folder = locateGameFolder(options_.dataDir, perUserFolder_);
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

void App::openIntro(int start) {
  closeTable();
  std::optional<Bytes> program = readFile(gameFiles_->introProgram());
  std::optional<Bytes> music = readFile(start < 0 ? gameFiles_->introMusic() : gameFiles_->menuMusic());
  if (!program || !music) throw DataError("cannot read INTRO.PRG or its music");
  intro_ = std::make_unique<IntroScreen>(*program, *music, settings_, highScores_, start);
  intro_->setLeftRepeat(leftRepeatWidth_, leftRepeatHeight_);
  setFrameSize(introFrameWidth, intro_->modeByte() >= 2 ? 960 : 480, 1.0);
  logDebug(start < 0 ? std::string("opened the intro") : "opened the chooser for table " + std::to_string(start + 1));
  if (menuMusicByHand()) return;
  MusicDriver* menuMusic = &intro_->music();
  audio_.setSource([menuMusic](float* frames, std::int32_t count) { menuMusic->render(frames, count); });
}

bool App::menuMusicByHand() const {
  // A screenshot shows the picture of a fixed number of steps: the menu's
  // music, which times the menu, then follows the steps instead of the clock.
  return !audioOpened_ || options_.screenshot.has_value();
}

void App::stepIntro() {
  const IntroScreen::Result result = intro_->step();
  if (menuMusicByHand()) intro_->music().renderFor(stepSeconds);
  switch (result.action) {
    case IntroScreen::playTable:
      settings_ = intro_->settings();
      // A table that cannot be opened has shown why; the chooser comes back.
      if (!openTable(result.table)) openIntro(result.table);
      break;
    case IntroScreen::storeSettings:
      settings_ = intro_->settings();
      if (!perUserFolder_.empty()) writeSettings(perUserFolder_, settings_);
      break;
    case IntroScreen::leaveProgram:
      running_ = false;
      break;
    default:
      break;
  }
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
      if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr) {
        playRecording(event.drop.data);
        continue;
      }
      if (gamepads_->handle(event, padContext(), [this, &event](int code, bool down) {
            handleCode(code, down, event.common.timestamp);
          })) {
        continue;
      }
      handleKey(event);
    }
    const std::int64_t now = steadyNanoseconds();
    // A film or a screenshot shows the frames of a fixed number of steps.
    const double d = options_.video || options_.screenshot ? stepSeconds : std::min(0.1, (now - previous) / 1e9);
    // A film skips the part of each recording before its clip undrawn, then
    // draws each step's picture before the next step: its first picture is
    // the one at its first second, its last the one before its end.
    while (options_.video && running_ && playing_ && framesPlayed() < 60 * std::uint64_t(options_.videoFrom)) {
      update(stepSeconds);
    }
    if (!options_.video) update(d);
    if (options_.stats) {
      updateMs_ += (steadyNanoseconds() - now) / 1e6;
      longestMs_ = std::max(longestMs_, d * 1000);
      frameSeconds_ += d;
      if (++statFrames_ == 60 && frameSeconds_ > 0) {
        logInfo("stats: " + statNumber(statFrames_ / frameSeconds_, 5) + " frames a second, update " +
                statNumber(updateMs_ / statFrames_, 4) + " ms, draw " + statNumber(drawMs_ / statFrames_, 4) +
                " ms, waiting for the screen " + statNumber(waitMs_ / statFrames_, 4) + " ms, longest frame " +
                statNumber(longestMs_, 5) + " ms");
        if (statInputs_ > 0) {
          logInfo("stats: input to the table's step " + statNumber(inputMs_ / statInputs_, 4) + " ms, longest " +
                  statNumber(longestInputMs_, 5) + " ms, " + std::to_string(statInputs_) + " inputs");
        }
        updateMs_ = drawMs_ = waitMs_ = longestMs_ = frameSeconds_ = 0;
        inputMs_ = longestInputMs_ = 0;
        statFrames_ = statInputs_ = 0;
      }
    }
    gamepads_->updateRumble(SDL_GetTicks());
    sinceShaderCheck += d;
    if (sinceShaderCheck > 1) {
      renderer_->reloadShaders();
      sinceShaderCheck = 0;
    }
    draw((now - start) / 1e9);
    if (options_.video) update(d);
    previous = now;
  }
}

void App::shutdown() {
  closeFilm();
  // Transfers still running (a start-up question, a sending pass) end now.
  cancelHttpTransfers();
  audio_.close();
  player_.reset();
  table_.reset();
  intro_.reset();
  gamepads_.reset();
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
    if (intro_) {
      stepIntro();
      // A new screen, or the end: the rest of the time is for the next frame.
      if (!intro_ || !running_) return;
      continue;
    }
    if (!table_) continue;
    if (inputStamp_ != 0) {
      const double ms = (SDL_GetTicksNS() - inputStamp_) / 1e6;
      inputStamp_ = 0;
      inputMs_ += ms;
      longestInputMs_ = std::max(longestInputMs_, ms);
      ++statInputs_;
    }
    if (!stepTable()) return;
    if (table_->ended()) {
      leaveTable();
      return;
    }
  }
}

void App::draw(double seconds) {
  palette_.fill(0);
  const bool pictures = renderer_->loadedPictures() != 0 && renderer_->picturesEnabled();
  bool artShown = false;
  if (table_) {
    setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
    art_.fileFlippers = fileFlippers_;
    art_.trail = trail_;
    table_->render(frame_, palette_, pictures ? &art_ : nullptr);
    artShown = pictures;
    if (playing_ && overlayShown_ && !options_.video) {
      drawPlaybackOverlay(frame_, pictures ? &art_ : nullptr, table_->table(),
                          playbackLines(*playback_, player_->frame(), player_->speedText(), player_->paused()));
    }
  } else if (intro_) {
    setFrameSize(introFrameWidth, intro_->modeByte() >= 2 ? 960 : 480, 1.0);
    intro_->paint(frame_, palette_, pictures ? &art_ : nullptr);
    artShown = pictures;
  }
  const std::int64_t drawStart = steadyNanoseconds();
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  renderer_->setPalette(palette_);
  renderer_->drawFrame(frame_, width, height, seconds, artShown ? &art_ : nullptr);
  if (options_.video && playing_ && framesPlayed() >= 60 * std::uint64_t(options_.videoFrom)) filmFrame(width, height);
  if (options_.screenshot && ++drawnFrames_ == options_.screenshotFrame) takeScreenshot();
  const std::int64_t swapStart = steadyNanoseconds();
  window_.swap();
  if (options_.stats) {
    drawMs_ += (swapStart - drawStart) / 1e6;
    waitMs_ += (steadyNanoseconds() - swapStart) / 1e6;
  }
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
  if (down && event.key.key == SDLK_F10) {
    if (renderer_->loadedPictures() != 0) setHd(!renderer_->picturesEnabled());
    return;
  }
  if (down && event.key.key == SDLK_F8 && table_ && table_->table().pauseState() == 1) {
    setTrail(!trail_);
    return;
  }
  if (down && playing_ && playbackKey(event.key.key)) return;
  handleCode(gamepads_->controls().keyboardCode(event.key.key), down, event.key.timestamp);
}

void App::handleCode(int code, bool down, std::uint64_t stamp) {
  if (code != 0 && intro_) intro_->key(code, down);
  if (code == 0 || !table_) return;
  if (playing_) {
    // A recording watched: Escape leaves it, the player's keys steer it,
    // other keys do nothing.
    if (down && code == 13) leaveTable();
    return;
  }
  if (down && table_->startsNewGame(code)) newGame();
  if (!table_) return;
  rumbleFor(code, down);
  table_->key(code, down);
  if (inputStamp_ == 0) inputStamp_ = stamp != 0 ? stamp : SDL_GetTicksNS();
}

PadContext App::padContext() {
  if (intro_ && intro_->slide() != 0) return PadContext::slides;
  if (!table_ || playing_) return PadContext::menu;
  const int pause = table_->table().pauseState();
  if (pause == 2 || table_->questionShown()) return PadContext::question;
  return pause == 1 ? PadContext::paused : PadContext::table;
}

void App::rumbleFor(int code, bool down) {
  // Only what moves something on a live table shakes the pad.
  if (table_->table().pauseState() != 0 || table_->questionShown()) return;
  if (const std::optional<RumblePulse> pulse = keyPulse(code, down)) gamepads_->rumble(*pulse, SDL_GetTicks());
}

void App::rumbleForTable() {
  const Engine::Happenings happenings = table_->table().takeHappenings();
  if (playing_ && !gamepads_->controls().rumbleDuringPlayback()) return;
  for (const RumblePulse& pulse : happeningPulses(happenings)) gamepads_->rumble(pulse, SDL_GetTicks());
}

}  // namespace lumen
