/*
 * Splits text into views of its lines at each LF; a final LF adds no empty line, and empty text
 * gives none.
 */
#include "online/answer_lines.h"

namespace lumen {

std::vector<std::string_view> answerLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Only an LF-ended line loses its CR; a CR on an unterminated last line stays.
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace lumen
