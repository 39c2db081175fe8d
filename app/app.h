#pragma once
// The one object that owns everything that lives for the run: the options,
// the window, the located game files, the game's settings and high scores,
// and the current screen. `run` starts the program, runs the main loop and
// returns the process exit code.
#include <array>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include <SDL3/SDL_events.h>

#include "app/options.h"
#include "app/prompt_window.h"
#include "app/window.h"
#include "audio/audio_output.h"
#include "data/game_files.h"
#include "data/settings.h"
#include "online/art_set.h"
#include "online/online_scores.h"
#include "online/release.h"
#include "render/palette_frame.h"
#include "render/renderer.h"
#include "render/table_screen.h"

namespace lumen {

class App {
 public:
  explicit App(Options options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  int run();

 private:
  bool init();
  void loop();
  void shutdown();
  void update(double seconds);
  void draw(double seconds);
  bool handleFullscreen(const SDL_Event& event);
  // Fullscreen and the cursor; true when the event was consumed.
  bool handleWindowEvent(const SDL_Event& event);
  // The game's files, offered for download when none are found; false when
  // the player declined (the game ends).
  bool findGameFolder(PromptWindow& prompts, std::optional<std::filesystem::path>& folder);
  void handleKey(const SDL_Event& event);
  void setCrt(bool on);
  void setHd(bool on);
  void setTrail(bool on);
  void enterRememberedFullscreen();
  int windowScale() const;
  // The switch files live in the per-user folder; without one nothing is
  // read or written.
  std::optional<char> readSwitch(const char* name) const;
  void writeSwitch(const char* name, bool on);
  void setFrameSize(std::int32_t width, std::int32_t height, double pixelAspect);
  void takeScreenshot();
  void startOnlineQueries();
  // Replaces the current screen by table 0 to 3; false (the reason logged)
  // when the table cannot be opened.
  bool openTable(int table);
  void newGame();
  void stepTable();
  // The start of a new game of the current table from the App's settings.
  Recording newStart() const;
  void replaceTable(std::unique_ptr<TableScreen> screen);
  void closeTable();

  Options options_;
  std::filesystem::path perUserFolder_;
  std::filesystem::path shaderFolder_;
  // The downloaded picture set's folder, when one is in place.
  std::optional<std::filesystem::path> artSetFolder_;
  // The two start-up questions to the online service; empty when not asked.
  std::shared_future<std::optional<ArtSet>> artQuery_;
  std::shared_future<std::optional<ReleaseInfo>> releaseQuery_;
  std::unique_ptr<OnlineScores> onlineScores_;
  std::optional<GameFiles> gameFiles_;
  GameSettings settings_;
  HighScores highScores_;
  Window window_;
  // Made after the window's context and dropped before it.
  std::unique_ptr<Renderer> renderer_;
  AudioOutput audio_;
  bool audioOpened_ = false;
  PaletteFrame frame_;
  // The letters of the start-up questions; empty when none could be read.
  PromptLetters letters_;
  double pixelAspect_ = 1.0;
  Palette palette_{};
  std::int32_t drawnFrames_ = 0;
  int exitCode_ = 0;
  bool sdlStarted_ = false;
  bool running_ = true;
  bool crt_ = false;
  bool trail_ = true;
  double accumulator_ = 0.0;
  // The open table, its number and its files' bytes for new games.
  std::unique_ptr<TableScreen> table_;
  int tableIndex_ = 0;
  Bytes tableProgram_;
  Bytes tableMusic_;
  // Where the table in play keeps Carnival's shared offsets (tables 2 to 4).
  std::shared_ptr<const OffsetMaps> tableMaps_;

  // --stats
  double updateMs_ = 0, drawMs_ = 0, waitMs_ = 0, longestMs_ = 0, frameSeconds_ = 0;
  int statFrames_ = 0;
};

}  // namespace lumen
