/*
 * Checks Sha256 and sha256Hex against the FIPS 180-4 example digests and against coreutils'
 * sha256sum on random files. Each input goes through the default path and through the portable
 * method, whole and in uneven pieces, so all paths must agree byte for byte. hexOf turns a
 * finished hash into the lowercase hex that both sources print.
 */
#include "data/sha256.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/test_support.h"

namespace lumen {
namespace {

// Views the string's characters as bytes without copying, so the view is valid only while text
// lives.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Calls finish, so a hash object is spent after one call; each byte gives its high nibble first,
// so 0xba becomes "ba".
std::string hexOf(Sha256& hash) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : hash.finish()) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The FIPS 180-4 example messages.
TEST(Sha256, NistVectorsInBothForms) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // sha256Hex takes the default method while the second hash forces the portable one.
  for (const auto& c : cases) {
    EXPECT_EQ(sha256Hex(bytesOf(c.message)), c.digest) << c.message.size() << " bytes";
    Sha256 portable(Sha256::Method::portable);
    portable.update(bytesOf(c.message));
    EXPECT_EQ(hexOf(portable), c.digest) << c.message.size() << " bytes, portable";
  }
}

// Random inputs of every length around the block and padding boundaries,
// and some long ones, against coreutils; fed whole and in uneven pieces.
TEST(Sha256, AgreesWithSha256sumOnRandomInputs) {
  test::TempDir dir;
  std::vector<std::size_t> lengths;
  // Every length up to 200 crosses the 55/56-byte padding edge and several 64-byte block edges.
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (std::size_t n : {511u, 512u, 513u, 4095u, 65536u, 100003u, 1048577u}) lengths.push_back(n);
  std::string script;
  for (std::size_t n : lengths) {
    // The seed n+1 gives each length its own content; naming each file by its length lets
    // sha256sum's listing name the file to read back.
    test::writeBytes(dir / std::to_string(n), test::randomBytes(n, static_cast<std::uint32_t>(n) + 1));
  }
  std::string listing;
  ASSERT_EQ(test::runCommand("cd " + test::shellQuote(dir.path().string()) + " && sha256sum *", &listing), 0);
  std::istringstream lines(listing);
  std::string digest, name;
  std::size_t checked = 0;
  // Each listing line is a digest then a name; the names are plain numbers, so splitting on
  // whitespace is enough.
  while (lines >> digest >> name) {
    const std::vector<std::uint8_t> bytes = test::readBytes(dir / name);
    EXPECT_EQ(sha256Hex(bytes), digest) << name << " bytes";
    Sha256 pieces;
    Sha256 portable(Sha256::Method::portable);
    // Piece sizes run 1, 4, 13, 40, 25, 76, 35 and on, so pieces end at uneven places across block
    // edges.
    for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step * 3 % 97 + 1) {
      const auto piece = std::span(bytes).subspan(at, std::min(step, bytes.size() - at));
      pieces.update(piece);
      portable.update(piece);
    }
    pieces.update({});  // an empty piece after a partial block changes nothing
    EXPECT_EQ(hexOf(pieces), digest) << name << " bytes in pieces";
    EXPECT_EQ(hexOf(portable), digest) << name << " bytes, portable";
    ++checked;
  }
  // Fails if the listing left out any file, since each parsed line counts once.
  EXPECT_EQ(checked, lengths.size());
}

}  // namespace
}  // namespace lumen
