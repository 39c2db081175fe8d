#include "app/app.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/files.h"
#include "app/key_codes.h"
#include "data/data_error.h"
#include "data/sha256.h"
#include "tables/flow.h"
#include "app/log.h"
#include "app/x_errors.h"
#include "online/game_files_offer.h"
#include "online/http.h"
#include "render/gl_functions.h"
#include "render/png.h"
#include "render/table_sprites.h"
#include "replay/filming.h"
#include "replay/recorded_keys.h"
#include "replay/table_files.h"

namespace lumen {

namespace {
constexpr const char* windowTitle = "Tiltmania: Lumen!";
constexpr double stepSeconds = 1.0 / 60.0;
constexpr std::int32_t introFrameWidth = 640;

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
  logXErrorsInsteadOfExiting();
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

Recording App::newStart(int table) const {
  Recording start;
  start.table = static_cast<std::uint8_t>(table & 3);
  start.seed = static_cast<std::uint64_t>(steadyNanoseconds());
  start.settings = settings_.bytes;
  start.highScores = highScoreBytes(highScores_[start.table]);
  return start;
}

void App::openIntro(int start) {
  closeTable();
  std::optional<Bytes> program = readFile(gameFiles_->introProgram());
  std::optional<Bytes> music = readFile(start < 0 ? gameFiles_->introMusic() : gameFiles_->menuMusic());
  if (!program || !music) throw DataError("cannot read INTRO.PRG or its music");
  intro_ = std::make_unique<IntroScreen>(*program, *music, settings_, highScores_, start);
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

bool App::openTable(int table, const Recording* recording) {
  const int index = table & 3;
  std::unique_ptr<TableScreen> screen;
  std::optional<Recording> played;
  try {
    TableFiles files = readTableFiles(*gameFiles_, index, perUserFolder_);
    Recording start = recording != nullptr ? *recording : newStart(index);
    // A recording keeps no screen mode: each player watches in their own.
    if (recording != nullptr) start.settings[GameSettings::screenMode] = settings_[GameSettings::screenMode];
    screen = std::make_unique<TableScreen>(files.program, files.music, start, files.maps);
    tableProgram_ = std::move(files.program);
    tableMusic_ = std::move(files.music);
    tableMaps_ = std::move(files.maps);
    tableIndex_ = index;
    if (recording != nullptr) played = *recording;
  } catch (const DataError& error) {
    logError(error.what());
    // Without a recording its message is shown, and the caller goes back to
    // the chooser or ends the start. A recording that cannot be played is
    // only logged.
    if (recording == nullptr) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, windowTitle, error.what(), window_.handle());
    return false;
  }
  closeTable();
  intro_.reset();
  playback_ = std::move(played);
  replaceTable(std::move(screen));
  playing_ = fromRecording_ = recordingSaved_ = playback_.has_value();
  playbackEvent_ = 0;
  stepsPlayed_ = 0;
  if (playback_) {
    table_->setPlayback(&*playback_);
    if (options_.video) table_->setMuted(true);
  }
  logInfo("opened table " + std::to_string(tableIndex_ + 1));
  return true;
}

void App::leaveTable() {
  if (table_->errorText().empty() && !fromRecording_) settings_ = table_->settings();
  logDebug("left table " + std::to_string(tableIndex_ + 1));
  closeTable();
  playing_ = fromRecording_ = recordingSaved_ = false;
  // Leaving a table, or its failure, goes back to the chooser for it.
  openIntro(tableIndex_);
}

bool App::playRecording(const std::filesystem::path& path) {
  const std::optional<Recording> recording = loadRecording(path);
  if (!recording || !openTable(recording->table, &*recording)) {
    logError("not a recording this version can play: " + pathText(path));
    return false;
  }
  logInfo("playing " + pathText(path));
  return true;
}

std::uint64_t App::playbackEnd() const {
  std::uint64_t end = playback_->frames;
  if (options_.video) {
    end = std::min<std::uint64_t>(end, 60 * (std::uint64_t(options_.videoFrom) + std::uint64_t(options_.videoSeconds)));
  }
  return end;
}

void App::feedRecording() {
  deliverRecordedKeys(playback_->events, playbackEvent_, stepsPlayed_,
                      [this](int code, bool down) { table_->key(code, down); });
}

bool App::recordingOver() {
  // What a replay ends with, to compare with the headless runner's.
  logDebug("played " + std::to_string(stepsPlayed_) + " steps of the recording; the table's data " +
           sha256Hex(table_->table().dataSegment()) +
           (table_->recording().games == playback_->games ? "; its game ends as recorded" : "; its game ends otherwise"));
  playing_ = false;
  table_->setPlayback(nullptr);
  closeFilm();
  while (nextRecording_ < options_.recordings.size()) {
    if (playRecording(options_.recordings[nextRecording_++])) return true;
  }
  if (options_.video) {
    running_ = false;
    return true;
  }
  logInfo("the recording is over; the table is yours");
  return false;
}

void App::saveFinishedGame() {
  if (recordingSaved_ || !table_->gameFinished()) return;
  recordingSaved_ = true;
  if (perUserFolder_.empty()) return;
  const std::optional<std::filesystem::path> saved = saveRecording(table_->recording(), perUserFolder_, recordingStamp());
  if (saved && table_->sendOnline() && onlineScores_) {
    onlineScores_->queue(*saved);
    onlineScores_->start();
  }
}

void App::filmFrame(int width, int height) {
  if (!film_.isOpen()) {
    std::error_code error;
    std::filesystem::create_directories(*options_.video, error);  // a failure shows in ffmpeg's
    clipPath_ = *options_.video / ("clip" + std::to_string(++clipCounter_) + ".mp4");
    if (!film_.start(windowClipArguments(width, height, clipPath_))) {
      logError("cannot start ffmpeg to film");
      exitCode_ = 1;
      running_ = false;
      return;
    }
    clipWidth_ = width;
    clipHeight_ = height;
    logInfo("filming " + pathText(clipPath_));
  }
  // A window that changed its size keeps the clip at the size it began with.
  if (width != clipWidth_ || height != clipHeight_) return;
  renderer_->readWindowPixels(width, height, clipPicture_);
  if (!film_.write(clipPicture_)) {
    logError("ffmpeg stopped taking pictures for " + pathText(clipPath_));
    closeFilm();
    exitCode_ = 1;
    running_ = false;
  }
}

void App::closeFilm() {
  if (film_.isOpen()) film_.close();
}

void App::newGame() {
  Recording start = newStart(tableIndex_);
  table_->carryExtras(start);
  if (fromRecording_) {
    // A game after a recording is the player's own: their settings and
    // high scores, and none of the recording's cheats.
    start.cheat = start.slow = false;
    start.balls = 0;
    fromRecording_ = false;
  } else {
    start.settings = table_->settings().bytes;
    start.highScores = highScoreBytes(table_->highScores());
  }
  recordingSaved_ = false;
  try {
    replaceTable(std::make_unique<TableScreen>(tableProgram_, tableMusic_, start, tableMaps_));
  } catch (const DataError& error) {
    // Back to the chooser, as when a table fails in play.
    logError(error.what());
    openIntro(tableIndex_);
  }
}

void App::replaceTable(std::unique_ptr<TableScreen> screen) {
  audio_.setSource(nullptr);
  table_ = std::move(screen);
  setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
  loadSprites();
  TableScreen* playing = table_.get();
  audio_.setSource([playing](float* frames, std::int32_t count) { playing->mixAudio(frames, count); });
}

void App::closeTable() {
  audio_.setSource(nullptr);
  table_.reset();
}

bool App::stepTable() {
  if (playing_) feedRecording();
  table_->step();
  if (playing_ && ++stepsPlayed_ >= playbackEnd() && recordingOver()) return false;
  if (!audioOpened_) table_->advanceMusic(stepSeconds);
  saveFinishedGame();
  if (fromRecording_) {
    // Nothing of a recording's game is the player's to keep.
    table_->takeSettingsChanged();
    table_->takeHighScoresChanged();
    return true;
  }
  if (table_->takeSettingsChanged()) {
    settings_ = table_->settings();
    if (!perUserFolder_.empty()) writeSettings(perUserFolder_, settings_);
  }
  if (table_->takeHighScoresChanged()) {
    highScores_[static_cast<std::size_t>(tableIndex_)] = table_->highScores();
    if (!perUserFolder_.empty()) writeHighScores(perUserFolder_, tableIndex_, table_->highScores());
  }
  return true;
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
      if (event.type == SDL_EVENT_DROP_FILE && event.drop.data != nullptr) {
        playRecording(event.drop.data);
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
    while (options_.video && running_ && playing_ && stepsPlayed_ < 60 * std::uint64_t(options_.videoFrom)) {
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
    if (options_.video) update(d);
    previous = now;
  }
}

void App::shutdown() {
  closeFilm();
  // Transfers still running (a start-up question, a sending pass) end now.
  cancelHttpTransfers();
  audio_.close();
  table_.reset();
  intro_.reset();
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
    if (!stepTable()) return;
    if (table_->ended()) {
      leaveTable();
      return;
    }
  }
}

void App::draw(double seconds) {
  palette_.fill(0);
  bool artShown = false;
  if (table_) {
    setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
    const bool pictures = renderer_->loadedPictures() != 0 && renderer_->picturesEnabled();
    art_.fileFlippers = fileFlippers_;
    art_.trail = trail_;
    table_->render(frame_, palette_, pictures ? &art_ : nullptr);
    artShown = pictures;
  } else if (intro_) {
    setFrameSize(introFrameWidth, intro_->modeByte() >= 2 ? 960 : 480, 1.0);
    intro_->paint(frame_, palette_);
  }
  const std::int64_t drawStart = steadyNanoseconds();
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  renderer_->setPalette(palette_);
  renderer_->drawFrame(frame_, width, height, seconds, artShown ? &art_ : nullptr);
  if (options_.video && playing_ && stepsPlayed_ >= 60 * std::uint64_t(options_.videoFrom)) filmFrame(width, height);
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
  renderer_->setPixelAspect(options_.squarePixels ? 1.0 : pixelAspect);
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
  const int code = keyCode(event.key.key);
  if (code != 0 && intro_) intro_->key(code, down);
  if (code == 0 || !table_) return;
  if (playing_) {
    // A recording plays on its own: Escape leaves it, other keys do nothing.
    if (down && code == 13) leaveTable();
    return;
  }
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

std::optional<std::filesystem::path> App::picturePath(const std::string& name) const {
  if (options_.hdDir) return *options_.hdDir / (name + ".png");
  if (artSetFolder_) return *artSetFolder_ / (name + ".png");
  return std::nullopt;
}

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
    ++count;
  }
  if (count > 0) logInfo("replacement pictures: " + std::to_string(count));
}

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
  if (fromFile("ball" + number, ball) || fromFile("ball", ball)) {
    renderer_->setSprite(ballSpriteSlot, ball.pixels, ball.width, ball.height);
    logInfo("ball picture: " + std::to_string(ball.width) + "x" + std::to_string(ball.height));
  } else {
    const TableGraphics& graphics = table_->graphics();
    renderer_->setSprite(ballSpriteSlot, ballSprite(graphics, colours), graphics.ballWidth, graphics.ballHeight);
  }
}

void App::setTrail(bool on) {
  trail_ = on;
  writeSwitch("trail.txt", on);
  logInfo(std::string("ball trail ") + (on ? "on" : "off"));
}

}  // namespace lumen
