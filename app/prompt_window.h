#pragma once
// The modal screens of start-up in the game's window: the flows' questions
// and busy screens are drawn into the App's frame with the prompt letters
// and shown at once, outside the main loop.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SDL3/SDL_events.h>

#include "app/gamepads.h"
#include "app/window.h"
#include "online/prompt_screens.h"
#include "render/palette_frame.h"
#include "render/prompt_letters.h"
#include "render/renderer.h"

namespace lumen {

// The prompt letters: font.png in the `hdDir` folder when it is there, else
// in the installed picture set's folder when it is there, else the one beside
// the executable, which is also read when the chosen file does not read.
// Empty (the error logged) when none reads.
PromptLetters loadPromptLetters(const std::optional<std::filesystem::path>& hdDir,
                                const std::optional<std::filesystem::path>& setFolder,
                                const std::filesystem::path& executableFolder);

class PromptWindow final : public PromptScreens {
 public:
  // The window's own events (fullscreen, the cursor) that the screens do not
  // answer go to `windowEvents`.
  using WindowEvents = std::function<void(const SDL_Event&)>;

  PromptWindow(Window& window, Renderer& renderer, PaletteFrame& frame, const PromptLetters& letters,
               WindowEvents windowEvents);

  bool askYesNo(const std::vector<std::string>& lines) override;
  void showBusy(double seconds, std::string_view title, std::string_view second) override;
  PromptEvent pollEvents() override;
  // Whether the player closed the window while a question was asked (which
  // answered it NO).
  bool quitAsked() const { return quitAsked_; }
  // Pads answer the questions too (menu-choose yes, menu-back no; menu-back
  // also stops what waits), when given.
  void setGamepads(Gamepads* gamepads) { gamepads_ = gamepads; }

 private:
  void present();
  // A pad's event: true when it was one, with the code of the answer it
  // gave (Y 54, N 43) in `answer`, else 0.
  bool padEvent(const SDL_Event& event, int& answer);

  Window& window_;
  Renderer& renderer_;
  PaletteFrame& frame_;
  const PromptLetters& letters_;
  WindowEvents windowEvents_;
  Gamepads* gamepads_ = nullptr;
  Palette palette_{};
  bool quitAsked_ = false;
};

}  // namespace lumen
