/*
 * Runs the start-up prompts in the game window: a yes/no question that repaints about every 16
 * milliseconds until it is answered, a busy screen painted once per call, and a poll that reports
 * quit or escape. Keys, pads and the window's own events share one event loop per call. Pad
 * presses go through Gamepads in the question context, and present shows the frame with the prompt
 * palette.
 */
#include "app/prompt_window.h"

#include <SDL3/SDL.h>

#include "base/log.h"
#include "render/prompt_pictures.h"

namespace lumen {

namespace {
constexpr Uint32 questionTurnMs = 16;

// Key repeats are dropped, so holding an arrow flips the choice once rather than over and over.
bool isKeyDown(const SDL_Event& event) { return event.type == SDL_EVENT_KEY_DOWN && !event.key.repeat; }
}  // namespace

PromptLetters loadPromptLetters(const std::optional<std::filesystem::path>& hdDir,
                                const std::optional<std::filesystem::path>& setFolder,
                                const std::filesystem::path& executableFolder) {
  const std::filesystem::path installed = executableFolder / "font.png";
  std::filesystem::path chosen = installed;
  std::error_code error;
  if (hdDir && std::filesystem::exists(*hdDir / "font.png", error)) {
    chosen = *hdDir / "font.png";
  } else if (setFolder && std::filesystem::exists(*setFolder / "font.png", error)) {
    chosen = *setFolder / "font.png";
  }
  PromptLetters letters = readPromptLetters(chosen);
  // The installed font is tried again only when another file was chosen, so a failing installed
  // file is not read twice.
  if (letters.empty() && chosen != installed) letters = readPromptLetters(installed);
  if (letters.empty()) logError("the letters could not be read; not offering the download");
  return letters;
}

PromptWindow::PromptWindow(Window& window, Renderer& renderer, PaletteFrame& frame, const PromptLetters& letters,
                           WindowEvents windowEvents)
    : window_(window), renderer_(renderer), frame_(frame), letters_(letters), windowEvents_(std::move(windowEvents)) {}

bool PromptWindow::askYesNo(const std::vector<std::string>& lines) {
  bool yes = true;
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_EVENT_QUIT) {
        quitAsked_ = true;
        return false;
      }
      int answer = 0;
      if (padEvent(event, answer)) {
        // A pad press decides at once: Y (54) means yes and any other code means no; pad events
        // that press nothing are used up without touching the choice.
        if (answer != 0) return answer == 54;
        continue;
      }
      if (!isKeyDown(event)) {
        if (windowEvents_) windowEvents_(event);
        continue;
      }
      switch (event.key.key) {
        case SDLK_TAB:
        case SDLK_UP:
        case SDLK_DOWN:
        case SDLK_LEFT:
        case SDLK_RIGHT:
          // An arrow or Tab flips between the two answers, since there are only two.
          yes = !yes;
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
          return yes;
        case SDLK_ESCAPE:
        case SDLK_N:
          return false;
        case SDLK_Y:
          return true;
        default:
          if (windowEvents_) windowEvents_(event);
          break;
      }
    }
    // Painting comes only after the queue is drained, so every waiting event is answered before
    // the next frame.
    paintQuestion(frame_, palette_, letters_, lines, yes);
    present();
    SDL_Delay(questionTurnMs);
  }
}

void PromptWindow::showBusy(double seconds, std::string_view title, std::string_view second) {
  paintBusy(frame_, palette_, letters_, seconds, title, second);
  present();
}

PromptEvent PromptWindow::pollEvents() {
  PromptEvent result = PromptEvent::none;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    int answer = 0;
    if (event.type == SDL_EVENT_QUIT) {
      // Quit wins over escape, even when an escape came earlier in the same batch, and the loop
      // drains the whole queue.
      result = PromptEvent::quit;
    } else if (padEvent(event, answer)) {
      if (answer == 43 && result == PromptEvent::none) result = PromptEvent::escape;
    } else if (isKeyDown(event) && event.key.key == SDLK_ESCAPE) {
      if (result == PromptEvent::none) result = PromptEvent::escape;
    } else if (windowEvents_) {
      windowEvents_(event);
    }
  }
  return result;
}

bool PromptWindow::padEvent(const SDL_Event& event, int& answer) {
  answer = 0;
  if (!gamepads_) return false;
  return gamepads_->handle(event, PadContext::question, [&answer](int code, bool down) {
    // Only presses going down are kept; when one event hands over several, the last one stands.
    if (down) answer = code;
  });
}

void PromptWindow::present() {
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  renderer_.setPalette(palette_);
  renderer_.drawFrame(frame_, width, height, 0.0);
  window_.swap();
}

}  // namespace lumen
