#include "online/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "bit_writer.h"
#include "sample_data.h"
#include "support/test_support.h"

namespace lumen {
namespace {

using test::BitWriter;

Bytes inflated(const Bytes& packed, bool* ok = nullptr) {
  Bytes out;
  const bool result = inflateRaw(packed, out);
  if (ok) *ok = result;
  return out;
}

// A short piece of every kind of data: text, a module, pictures, sounds, and
// stretches of random bytes and of zeros.
Bytes variedInput() {
  Bytes data = test::mixedSample(200000);
  const Bytes noise = test::randomBytes(20000, 7);
  data.insert(data.end(), noise.begin(), noise.end());
  data.insert(data.end(), 5000, 0);
  return data;
}

TEST(InflateAgainstZlib, EveryLevelStrategyAndWindow) {
  const Bytes data = variedInput();
  for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED}) {
    for (int level = 0; level <= 9; ++level) {
      bool ok = false;
      EXPECT_EQ(inflated(test::zlibDeflateRaw(data, level, 15, strategy), &ok), data)
          << "level " << level << " strategy " << strategy;
      EXPECT_TRUE(ok);
    }
  }
  for (int window = 9; window <= 15; ++window) {
    bool ok = false;
    EXPECT_EQ(inflated(test::zlibDeflateRaw(data, 9, window), &ok), data) << "window " << window;
    EXPECT_TRUE(ok);
  }
}

TEST(InflateAgainstZlib, EmptyAndTinyInputs) {
  for (const Bytes& data : {Bytes{}, Bytes{'x'}, Bytes(300, 'a'), test::randomBytes(70000, 3)}) {
    for (int level : {0, 1, 6, 9}) {
      bool ok = false;
      EXPECT_EQ(inflated(test::zlibDeflateRaw(data, level), &ok), data) << data.size() << " bytes, level " << level;
      EXPECT_TRUE(ok);
    }
  }
}

// gzip's own encoder (not zlib): every gzipped file of the reference
// material, checked against what gzip itself unpacks.
TEST(InflateAgainstGzip, ReferenceFilesAndFreshStreams) {
  test::TempDir dir;
  const Bytes original = test::mixedSample(300000);
  test::writeBytes(dir / "sample", original);
  ASSERT_EQ(test::runCommand("gzip -k -9 " + test::shellQuote((dir / "sample").string())), 0);
  std::vector<std::filesystem::path> files{dir / "sample.gz"};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::testDataDir() / "usr" / "share" / "doc")) {
    if (entry.path().extension() == ".gz" && files.size() < 40) files.push_back(entry.path());
  }
  for (const auto& file : files) {
    const Bytes gz = test::readBytes(file);
    ASSERT_GE(gz.size(), 18u);
    // The gzip header: 10 bytes, then the optional parts its flags announce.
    std::size_t at = 10;
    const std::uint8_t flags = gz[3];
    if (flags & 4) at += 2 + static_cast<std::size_t>(gz[at] | gz[at + 1] << 8);
    for (int bit : {8, 16}) {
      if (flags & bit) {
        while (gz[at] != 0) ++at;
        ++at;
      }
    }
    if (flags & 2) at += 2;
    std::string expected;
    ASSERT_EQ(test::runCommand("gzip -dc " + test::shellQuote(file.string()), &expected), 0);
    bool ok = false;
    const Bytes out = inflated(Bytes(gz.begin() + static_cast<std::ptrdiff_t>(at), gz.end()), &ok);
    EXPECT_TRUE(ok) << file;
    EXPECT_EQ(std::string(out.begin(), out.end()), expected) << file;
  }
}

TEST(ZlibInflate, EmptyStoredStreamAndHeaderChecks) {
  Bytes out;
  EXPECT_TRUE(zlibInflate(Bytes{0x78, 0x9c, 0x01, 0x00, 0x00, 0xff, 0xff}, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(zlibInflate(Bytes{0x78}, out));
  EXPECT_FALSE(zlibInflate(Bytes{0x79, 0x9c, 0x01, 0x00, 0x00, 0xff, 0xff}, out));  // method 9

  // A stream made by zlib's own wrapper, Adler-32 and all.
  const Bytes data = test::mixedSample(50000);
  uLongf size = compressBound(data.size());
  Bytes packed(size);
  ASSERT_EQ(compress2(packed.data(), &size, data.data(), data.size(), 6), Z_OK);
  packed.resize(size);
  out.clear();
  EXPECT_TRUE(zlibInflate(packed, out));
  EXPECT_EQ(out, data);
}

TEST(InflateRaw, StopsAfterTheFinalBlockAndAppendsToWhatIsThere) {
  Bytes packed = test::zlibDeflateRaw(Bytes{'h', 'i'}, 6);
  packed.insert(packed.end(), {0xde, 0xad, 0xbe, 0xef});  // trailing bytes are never looked at
  Bytes out{'>', ' '};
  EXPECT_TRUE(inflateRaw(packed, out));
  EXPECT_EQ(out, (Bytes{'>', ' ', 'h', 'i'}));
}

TEST(InflateRaw, StoredBlockDecodesWhateverItsNlenSays) {
  // Not final: "ab" with NLEN not the complement; then final: "c".
  const Bytes packed{0x00, 0x02, 0x00, 0x12, 0x34, 'a', 'b', 0x01, 0x01, 0x00, 0xfe, 0xff, 'c'};
  bool ok = false;
  EXPECT_EQ(inflated(packed, &ok), (Bytes{'a', 'b', 'c'}));
  EXPECT_TRUE(ok);
}

TEST(InflateRaw, OverlappingBackReferenceRepeatsThePattern) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);  // fixed codes
  w.fixedSymbol('a');
  w.fixedSymbol(264);  // length 10
  w.fixedDistance(0);  // distance 1
  w.fixedSymbol('b');
  w.fixedSymbol('c');
  w.fixedSymbol(258);  // length 4
  w.fixedDistance(1);  // distance 2: "bcbc"
  w.fixedSymbol(256);
  bool ok = false;
  const std::string expected = "aaaaaaaaaaabcbcbc";
  EXPECT_EQ(inflated(w.finish(), &ok), Bytes(expected.begin(), expected.end()));
  EXPECT_TRUE(ok);
}

// Each broken stream is refused. The fixed-code streams start with one
// literal "a" so that a distance of 1 is legal.
struct BrokenStream {
  const char* what;
  Bytes bytes;
};

Bytes fixedBlock(void (*body)(BitWriter&)) {
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  w.fixedSymbol('a');
  body(w);
  return w.finish();
}

// A dynamic block header followed by the code-length code lengths given
// (in the order the format lists them, 3 bits each).
void dynamicHeader(BitWriter& w, int lengthCodes, int distanceCodes, const std::vector<int>& codeLengthLengths) {
  w.bits(1, 1);
  w.bits(2, 2);
  w.bits(static_cast<std::uint32_t>(lengthCodes - 257), 5);
  w.bits(static_cast<std::uint32_t>(distanceCodes - 1), 5);
  w.bits(static_cast<std::uint32_t>(codeLengthLengths.size() - 4), 4);
  for (int length : codeLengthLengths) w.bits(static_cast<std::uint32_t>(length), 3);
}

std::vector<BrokenStream> brokenStreams() {
  std::vector<BrokenStream> cases;
  cases.push_back({"block type 3", Bytes{0x07, 0x00}});
  cases.push_back({"length symbol 286", fixedBlock([](BitWriter& w) { w.fixedSymbol(286); w.fixedDistance(0); w.fixedSymbol(256); })});
  cases.push_back({"length symbol 287", fixedBlock([](BitWriter& w) { w.fixedSymbol(287); w.fixedDistance(0); w.fixedSymbol(256); })});
  cases.push_back({"distance symbol 30", fixedBlock([](BitWriter& w) { w.fixedSymbol(257); w.fixedDistance(30); w.fixedSymbol(256); })});
  cases.push_back({"distance symbol 31", fixedBlock([](BitWriter& w) { w.fixedSymbol(257); w.fixedDistance(31); w.fixedSymbol(256); })});
  cases.push_back({"distance 2 after one byte", fixedBlock([](BitWriter& w) { w.fixedSymbol(257); w.fixedDistance(1); w.fixedSymbol(256); })});
  cases.push_back({"no end of block", fixedBlock([](BitWriter&) {})});
  cases.push_back({"stored block longer than the input", Bytes{0x01, 0x05, 0x00, 0xfa, 0xff, 'a', 'b'}});
  cases.push_back({"last block missing", Bytes{0x00, 0x01, 0x00, 0xfe, 0xff, 'a'}});
  {
    BitWriter w;  // 287 length codes
    dynamicHeader(w, 287, 1, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    cases.push_back({"287 length codes", w.finish()});
  }
  {
    BitWriter w;  // 31 distance codes
    dynamicHeader(w, 257, 31, {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    cases.push_back({"31 distance codes", w.finish()});
  }
  {
    BitWriter w;  // code-length code: symbols 16 and 0 with one bit each
    dynamicHeader(w, 257, 1, {1, 0, 0, 1});
    w.code(0, 1);  // 16 first: nothing to repeat
    w.bits(0, 2);
    cases.push_back({"repeat with no previous length", w.finish()});
  }
  {
    BitWriter w;  // three one-bit codes
    dynamicHeader(w, 257, 1, {1, 1, 1, 0});
    cases.push_back({"over-subscribed code-length code", w.finish()});
  }
  {
    // Code-length code: 18 and 1 with one bit each. All 256 literals get
    // length 1 (over-subscribed), 256 and the distance too.
    BitWriter w;
    dynamicHeader(w, 257, 1, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    for (int i = 0; i < 258; ++i) w.code(0, 1);
    cases.push_back({"over-subscribed literal code", w.finish()});
  }
  {
    // Code-length code: 18 (0), 0 (10), 1 (11). 138 + 118 zeros, symbol 256
    // a zero too, the distance 1: no end-of-block code.
    BitWriter w;
    dynamicHeader(w, 257, 1, {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
    w.code(0, 1); w.bits(127, 7);
    w.code(0, 1); w.bits(107, 7);
    w.code(2, 2);
    w.code(3, 2);
    cases.push_back({"no end-of-block code", w.finish()});
  }
  {
    // Code-length code: 18 (0), 1 (10), 2 (11). Literal 'a' length 1, 256
    // length 2: an incomplete code of two symbols.
    BitWriter w;
    dynamicHeader(w, 257, 1, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2});
    w.code(0, 1); w.bits(97 - 11, 7);   // 97 zeros
    w.code(2, 2);                        // 'a': 1
    w.code(0, 1); w.bits(138 - 11, 7);  // 138 zeros
    w.code(0, 1); w.bits(20 - 11, 7);   // 20 zeros: up to 255
    w.code(3, 2);                        // 256: 2
    w.code(2, 2);                        // distance 0: 1
    cases.push_back({"incomplete literal code", w.finish()});
  }
  return cases;
}

bool zlibAccepts(const Bytes& packed) {
  z_stream stream{};
  inflateInit2(&stream, -15);
  Bytes out(1 << 16);
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

TEST(InflateRaw, RefusesBrokenStreamsAsZlibDoes) {
  for (const auto& broken : brokenStreams()) {
    Bytes out;
    EXPECT_FALSE(inflateRaw(broken.bytes, out)) << broken.what;
    EXPECT_FALSE(zlibAccepts(broken.bytes)) << broken.what;
  }
}

TEST(InflateRaw, EveryCutOfAValidStreamFails) {
  const Bytes data = test::mixedSample(3000);
  for (int level : {0, 1, 9}) {
    const Bytes packed = test::zlibDeflateRaw(data, level);
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
      Bytes out;
      ASSERT_FALSE(inflateRaw(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)), out))
          << "level " << level << " cut at " << cut;
    }
  }
}

TEST(InflateRaw, DistancesCountOnlyThisCallsOutput) {
  // A distance of 1 right at the start is refused even when the array
  // already holds bytes.
  BitWriter w;
  w.bits(1, 1);
  w.bits(1, 2);
  w.fixedSymbol(257);
  w.fixedDistance(0);
  w.fixedSymbol(256);
  Bytes out{'x', 'y'};
  EXPECT_FALSE(inflateRaw(w.finish(), out));
}

TEST(InflateRaw, LimitStopsAtExactlyThatManyBytes) {
  const Bytes data = test::mixedSample(100000);
  for (int level : {0, 6}) {
    const Bytes packed = test::zlibDeflateRaw(data, level);
    Bytes out{'#'};
    EXPECT_FALSE(inflateRaw(packed, out, 77777)) << level;
    ASSERT_EQ(out.size(), 77778u) << level;
    EXPECT_TRUE(std::equal(out.begin() + 1, out.end(), data.begin())) << level;
    out.clear();
    EXPECT_TRUE(inflateRaw(packed, out, data.size())) << level;
    EXPECT_EQ(out, data);
  }
}

}  // namespace
}  // namespace lumen
