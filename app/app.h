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

#include "app/gamepads.h"
#include "app/options.h"
#include "app/prompt_window.h"
#include "app/window.h"
#include "audio/audio_output.h"
#include "data/game_files.h"
#include "data/settings.h"
#include "menu/intro_screen.h"
#include "online/art_set.h"
#include "online/online_scores.h"
#include "online/release.h"
#include "render/palette_frame.h"
#include "render/renderer.h"
#include "render/recording_player.h"
#include "render/table_screen.h"
#include "replay/program_pipe.h"
#include "replay/recording.h"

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
  // A key code from the keyboard or a pad going down or up; `stamp` is the
  // event's time (SDL's nanoseconds).
  void handleCode(int code, bool down, std::uint64_t stamp);
  // What the pads' menu controls mean now.
  PadContext padContext();
  // A short rumble on the leading pad for what the key does at the table.
  void rumbleFor(int code, bool down);
  // The rumble of what the table did in the steps just run (kicker and
  // bumper hits, a tilt); while a recording plays, only when the controls
  // ask for it.
  void rumbleForTable();
  void setCrt(bool on);
  void setHd(bool on);
  void setTrail(bool on);
  // The replacement pictures of --hd-dir or the installed set, and the
  // sprites of the open table (picture files or the table's own).
  void loadPictures();
  std::optional<std::filesystem::path> picturePath(const std::string& name) const;
  void loadSprites();
  void enterRememberedFullscreen();
  int windowScale() const;
  // The switch files live in the per-user folder; without one nothing is
  // read or written.
  std::optional<char> readSwitch(const char* name) const;
  void writeSwitch(const char* name, bool on);
  void setFrameSize(std::int32_t width, std::int32_t height, double pixelAspect);
  void takeScreenshot();
  void startOnlineQueries();
  // Replaces the current screen by the menu: -1 plays the intro first, 0 to
  // 3 opens the chooser with that table selected.
  void openIntro(int start);
  void stepIntro();
  bool menuMusicByHand() const;
  // Replaces the current screen by table 0 to 3, started from `recording`
  // (played into it) when one is given; false (the reason logged) when the
  // table cannot be opened.
  bool openTable(int table, const Recording* recording = nullptr);
  void newGame();
  // One step of the table with what goes with it; false when stepping must
  // stop for this loop turn.
  bool stepTable();
  // Leaves the table: the window keeps no screen.
  void leaveTable();
  // Plays a recording file from its start; false (logged) when it cannot.
  bool playRecording(const std::filesystem::path& path);
  // The recording has played to its end: true when stepping must stop for
  // this loop turn (another recording started, or the program ends).
  bool recordingOver();
  // The steps after which the playing recording is over.
  std::uint64_t playbackEnd() const;
  // Frames of the playing recording shown so far.
  std::uint64_t framesPlayed() const;
  // The keys of a recording being watched; false for keys it leaves alone.
  bool playbackKey(SDL_Keycode key);
  // Hands the table to the player at the frame the recording is at.
  void takeOver();
  void saveFinishedGame();
  void filmFrame(int width, int height);
  void closeFilm();
  // The start of a new game of the current table from the App's settings.
  Recording newStart(int table) const;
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
  Palette palette_{};
  std::int32_t drawnFrames_ = 0;
  int exitCode_ = 0;
  bool sdlStarted_ = false;
  bool running_ = true;
  bool crt_ = false;
  bool trail_ = true;
  ArtFrame art_;
  // The flippers whose sprites came from picture files.
  std::uint8_t fileFlippers_ = 0;
  // The size of the picture that repeats down the tall chooser's left panel
  // (0 by 0 when it is not loaded), handed to each intro screen.
  int leftRepeatWidth_ = 0;
  int leftRepeatHeight_ = 0;
  double accumulator_ = 0.0;
  // The gamepads and the player's controls; made once SDL runs.
  std::unique_ptr<Gamepads> gamepads_;
  // The time of the first key handed to the table since its last step (0:
  // none), for the latency figure of --stats.
  std::uint64_t inputStamp_ = 0;
  // The menu, while it is the current screen.
  std::unique_ptr<IntroScreen> intro_;
  // The open table, its number and its files' bytes for new games.
  std::unique_ptr<TableScreen> table_;
  int tableIndex_ = 0;
  Bytes tableProgram_;
  Bytes tableMusic_;
  // Where the table in play keeps Carnival's shared offsets (tables 2 to 4).
  std::shared_ptr<const OffsetMaps> tableMaps_;

  // The recording being played into the table and its player (made after
  // the table and dropped before it); whether one plays, whether the table
  // was started from one (nothing is saved then, but a game taken over from
  // it) and whether this game's recording is saved; whether the overlay is
  // shown over a recording.
  std::optional<Recording> playback_;
  std::unique_ptr<RecordingPlayer> player_;
  bool overlayShown_ = true;
  bool playing_ = false;
  bool fromRecording_ = false;
  bool recordingSaved_ = false;
  // The next recording of the command line to play.
  std::size_t nextRecording_ = 0;
  // Filming: ffmpeg's pipe, the clips made, the size and path of the open one.
  ProgramPipe film_;
  std::uint32_t clipCounter_ = 0;
  int clipWidth_ = 0;
  int clipHeight_ = 0;
  std::filesystem::path clipPath_;
  std::vector<std::uint8_t> clipPicture_;

  // --stats
  double updateMs_ = 0, drawMs_ = 0, waitMs_ = 0, longestMs_ = 0, frameSeconds_ = 0;
  int statFrames_ = 0;
  double inputMs_ = 0, longestInputMs_ = 0;
  int statInputs_ = 0;
};

}  // namespace lumen
