/*
 * Client input is read here with no I/O: the Authorization header becomes a lower-case token, a
 * posted body becomes a `PostedRun` or a `Refusal` carrying an HTTP status, path pieces become
 * table numbers and tags, and text is escaped for HTML or JSON. `readPostedRun` checks in a fixed
 * order (token, size, parse, table, finished game, score digits), so a body with several faults
 * gets the status of the first one.
 */
#include "server/requests.h"

#include <algorithm>

#include "data/sha256.h"
#include "server/run_identity.h"

namespace lumen {
namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<std::string> bearerToken(std::string_view authorization) {
  constexpr std::string_view prefix = "Bearer ";
  if (!authorization.starts_with(prefix)) return std::nullopt;
  std::string token(authorization.substr(prefix.size()));
  // Upper-case digits are folded to lower case, so the same token written either way hashes to one
  // installation.
  if (token.size() != 64 || !std::all_of(token.begin(), token.end(), isHex)) return std::nullopt;
  std::transform(token.begin(), token.end(), token.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c; });
  return token;
}

std::variant<PostedRun, Refusal> readPostedRun(std::string_view authorization, std::span<const std::uint8_t> body) {
  const std::optional<std::string> token = bearerToken(authorization);
  if (!token) return Refusal{401, "no installation token"};
  // The size is checked before parsing, so an oversized body is never parsed.
  if (body.size() > maxPostedBytes) return Refusal{413, "the recording is too large"};
  std::optional<Recording> recording = Recording::parse(body);
  if (!recording) return Refusal{400, "not a recording"};
  // Tables are 0 to 3 in the recording and are stored as 1 to 4 below.
  if (recording->table > 3) return Refusal{400, "bad table"};
  if (recording->games.empty() || recording->games.front().scores.empty())
    return Refusal{400, "the recording holds no finished game"};
  const GameResult& game = recording->games.front();
  std::int64_t score = 0;
  // The first digit is the most significant: digits 1, 2, 5, 0 give 1250.
  for (std::uint8_t digit : game.scores.front()) {
    if (digit > 9) return Refusal{400, "the score is not a number"};
    score = score * 10 + digit;
  }
  PostedRun posted;
  posted.run.digest = gameDigest(*recording);
  // The tag is the first 16 hexadecimal digits of the digest, which is what `isTag` accepts in
  // links.
  posted.run.tag = posted.run.digest.substr(0, 16);
  // Only a hash of the lower-case token is kept, never the token itself.
  posted.run.installation = sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(token->data()), token->size()));
  posted.run.table = recording->table + 1;
  posted.run.score = score;
  for (std::uint8_t c : game.initials) {
    // Zero bytes in the initials are skipped, so a name can come out shorter than its slots, or
    // empty.
    if (c != 0) posted.run.name += static_cast<char>(c);
  }
  posted.recording = std::move(*recording);
  return posted;
}

std::optional<std::int32_t> tableNumber(std::string_view text) {
  if (text.size() != 1 || text[0] < '1' || text[0] > '4') return std::nullopt;
  // Example: "3" gives '3' − '0' = 3.
  return text[0] - '0';
}

bool isTag(std::string_view text) {
  return text.size() == 16 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      // Backslash is escaped too, so the text can also sit inside a JSON string.
      case '\\': out += "&#92;"; break;
      default:
        // Every byte at or above 0x7f, including each byte of a UTF-8 character, becomes "?".
        out += static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f ? '?' : c;
    }
  }
  return out;
}

}  // namespace lumen
