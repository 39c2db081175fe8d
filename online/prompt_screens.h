#pragma once
// The modal screens the online flows show during start-up: a yes/no question
// and a busy screen with a spinner. The App draws them with its prompt
// letters; the flows only ask through this interface.
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

// What the player did since the last look at the window's events.
enum class PromptEvent { none, quit, escape };

class PromptScreens {
 public:
  virtual ~PromptScreens() = default;
  // Asks the lines with YES and NO below them; true for YES.
  virtual bool askYesNo(const std::vector<std::string>& lines) = 0;
  // One frame of the busy screen, `seconds` after it first showed.
  virtual void showBusy(double seconds, std::string_view title, std::string_view second) = 0;
  // Handles the window's pending events; a quit wins over Escape.
  virtual PromptEvent pollEvents() = 0;
};

}  // namespace lumen
