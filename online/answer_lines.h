#pragma once
// The line structure of the service's text answers (picture sets, releases):
// lines end with LF, and a CR before the LF is dropped.
#include <string_view>
#include <vector>

namespace lumen {

// The lines of `text`, views into it; a last line without LF counts too.
std::vector<std::string_view> answerLines(std::string_view text);

}  // namespace lumen
