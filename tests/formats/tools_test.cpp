// The owner tools, run as a player or artist would run them.
#include <gtest/gtest.h>

#include "data/iff.h"
#include "render/png.h"
#include "replay/recording.h"
#include "support/test_support.h"
#include "zip_builder.h"

namespace lumen {
namespace {

// Builds the shell command for the tool binary in the build folder. Standard error is merged into
// the output when withErrors is set and thrown away otherwise.
std::string tool(const std::string& arguments, bool withErrors = false) {
  return (test::binaryDir() / "tiltmania-tool").string() + " " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
}

// Runs the tool through the shell, fills output and gives back the exit status that runCommand
// reports.
int runTool(const std::string& arguments, std::string* output, bool withErrors = false) {
  output->clear();
  return test::runCommand(tool(arguments, withErrors), output);
}

TEST(PicturesTool, WritesEachUsablePictureOfAProgram) {
  test::TempDir dir;
  const Bytes real = test::readBytes(test::testDataDir() / "usr/lib/games/xscavenger/jungle.lbm");
  // A picture without a body, which is listed and skipped.
  const Bytes bodiless{'F', 'O', 'R', 'M', 0, 0, 0, 32, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D', 0, 0, 0, 20,
                       0,   2,   0,   2,   0, 0, 0, 0,  1,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0};
  // 333 random bytes come first, so the bodiless picture starts at 333 = 0x14d, the offset the
  // tool prints for it.
  Bytes program = test::randomBytes(333, 9);
  program.insert(program.end(), bodiless.begin(), bodiless.end());
  const std::size_t realAt = program.size();
  program.insert(program.end(), real.begin(), real.end());
  // Trailing zeros after the real picture.
  program.insert(program.end(), 100, 0);
  test::writeBytes(dir / "TABLE9.PRG", program);

  std::string output;
  // Pictures are numbered in the order they are found, and the skipped one counts. The real
  // picture is therefore the second and is written as TABLE9-2.png, and no TABLE9-1.png appears.
  ASSERT_EQ(runTool("pictures " + test::shellQuote((dir / "TABLE9.PRG").string()) + " " +
                        test::shellQuote((dir / "out").string()), &output), 0);
  char expected[200];
  std::snprintf(expected, sizeof expected, "0000014d: not a usable picture, skipped\n%08zx: 320 x 200, 8 planes, planar -> %s\n",
                realAt, (dir / "out" / "TABLE9-2.png").c_str());
  EXPECT_EQ(output, expected);
  const PngImage png = readPng(dir / "out" / "TABLE9-2.png");
  ASSERT_TRUE(png.valid);
  const IffPicture picture = decodeIff(real);
  // Each PNG pixel takes four bytes, and its first bytes must equal the colour map entry the IFF
  // decoder gives for the same pixel index.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const auto& colour = picture.colourMap[picture.pixels[i]];
    ASSERT_TRUE(std::equal(colour.begin(), colour.end(), &png.pixels[i * 4])) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out" / "TABLE9-1.png"));

  // Nothing usable: exit 1.
  test::writeBytes(dir / "NONE.PRG", bodiless);
  // A file holding only the bodiless picture gives exit status 1.
  EXPECT_EQ(runTool("pictures " + test::shellQuote((dir / "NONE.PRG").string()) + " " +
                        test::shellQuote((dir / "out").string()), &output), 1);
  // Three bytes hold no picture at all and also give exit status 1.
  test::writeBytes(dir / "EMPTY.PRG", {1, 2, 3});
  EXPECT_EQ(runTool("pictures " + test::shellQuote((dir / "EMPTY.PRG").string()) + " " +
                        test::shellQuote((dir / "out").string()), &output), 1);
}

// Files that cannot be read or written are named with the reason, and every
// command explains itself when asked.
TEST(ToolCommands, SayWhyAndExplainThemselves) {
  test::TempDir dir;
  const std::string folder = dir.path().string();
  const std::string missing = (dir / "missing").string();
  test::writeBytes(dir / "file", {1});
  const std::string file = (dir / "file").string();
  // Each case runs with standard error kept: the status must match and the message must appear in
  // the output.
  const struct {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"replay " + test::shellQuote(folder), 1, "cannot read " + folder + ": a folder, not a file\n"},
      {"replay " + test::shellQuote(missing), 1, "cannot read " + missing + ": No such file or directory\n"},
      {"pictures " + test::shellQuote(folder) + " out", 1, "cannot read " + folder + ": a folder, not a file\n"},
      {"unzip " + test::shellQuote(missing) + " out", 1, "cannot read " + missing + ": No such file or directory\n"},
      {"check " + test::shellQuote(missing), 1, "cannot read " + missing + ": no such folder\n"},
      {"check " + test::shellQuote(file), 1, "cannot read " + file + ": not a folder\n"},
      {"replay --help", 0, "usage: tiltmania-tool replay FILE.RPL"},
      {"music --help", 0, "usage: tiltmania-tool music MODULE OUT.wav"},
      {"check -h", 0, "usage: tiltmania-tool check [FOLDER]"},
  };
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(runTool(c.arguments, &output, true), c.status) << c.arguments;
    EXPECT_NE(output.find(c.says), std::string::npos) << c.arguments << ": " << output;
    // No line may end right after the file name, because the reason must follow it.
    EXPECT_EQ(output.find("missing\n"), std::string::npos) << c.arguments << ": " << output;
  }

  // A picture that cannot be written is not announced as written.
  test::writeBytes(dir / "TABLE9.PRG", test::readBytes(test::testDataDir() / "usr/lib/games/xscavenger/jungle.lbm"));
  // The output folder given here is the plain file made above, so writing TABLE9-1.png into it
  // fails.
  std::string output;
  EXPECT_EQ(runTool("pictures " + test::shellQuote((dir / "TABLE9.PRG").string()) + " " + test::shellQuote(file),
                    &output, true),
            1);
  // The write error is the only line. No line reports the picture as written, and the status is 1.
  EXPECT_EQ(output, "cannot write " + (dir / "file" / "TABLE9-1.png").string() + ": Not a directory\n");
}

// A file is on the disk before it replaces the old one, and the rename is on
// the disk before the write counts as done: a power cut leaves the old
// contents or the new, never an empty file.
TEST(UnzipTool, FlushesAroundTheRename) {
  // Skips the test where strace is absent or may not trace.
  if (test::runCommand("strace -o /dev/null true 2>/dev/null") != 0) GTEST_SKIP() << "strace cannot trace here";
  test::TempDir dir;
  test::writeBytes(dir / "game.zip", test::handArchive({test::stored("INTRO.PRG", {1, 2, 3})}));
  const auto out = dir / "out";
  std::string output;
  // The first run leaves INTRO.PRG in place, so the traced second run writes over an existing
  // file.
  ASSERT_EQ(runTool("unzip " + test::shellQuote((dir / "game.zip").string()) + " " + test::shellQuote(out.string()),
                    &output), 0);
  // The leak check at exit cannot run under a tracer.
  ASSERT_EQ(test::runCommand("strace -f -e trace=fsync,rename,renameat,renameat2 -o " +
                             test::shellQuote((dir / "trace").string()) + " env ASAN_OPTIONS=detect_leaks=0 " +
                             tool("unzip " + test::shellQuote((dir / "game.zip").string()) + " " +
                                  test::shellQuote(out.string())) + " >/dev/null"),
            0);
  const Bytes trace = test::readBytes(dir / "trace");
  const std::string text(trace.begin(), trace.end());
  // Finds the first rename in the trace; one fsync must come before it and another after it.
  const std::size_t rename = text.find("rename");
  ASSERT_NE(rename, std::string::npos) << text;
  EXPECT_NE(text.rfind("fsync(", rename), std::string::npos) << "the file, before the rename:\n" << text;
  EXPECT_NE(text.find("fsync(", rename), std::string::npos) << "the folder, after the rename:\n" << text;
}

TEST(ReplayTool, PrintsTheRecordingAsJson) {
  test::TempDir dir;
  Recording r;
  r.table = 3;
  r.seed = 0xfedcba9876543210ull;
  r.settings = {3, 1, 2, 0, 0, 1};
  // A high-score name with a quote and a control byte tests the JSON escaping, which Python's json
  // reader must accept.
  r.highScores[0] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 'Z', '"', 0x01};
  r.frames = 1234;
  r.events = {{5, RecordingEvent::keyPressed, 17}, {9, RecordingEvent::musicWord, 0x80000001u}};
  // The initial 0xe9 comes back as 'é', so each name byte becomes the character with that code
  // value.
  r.games = {{1200, true, {{0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7}}, {'A', ' ', 0xe9}}};
  test::writeBytes(dir / "a.RPL", r.serialize());

  // Python's own JSON reader checks the text and gives back the fields.
  std::string output;
  const std::string script =
      "import json,sys; d=json.load(sys.stdin); "
      "print(d['table'], d['seed'], d['settings'], d['highScores'][0]['digits'], repr(d['highScores'][0]['name']), "
      "d['highScores'][3], d['cheat'], d['slow'], d['balls'], d['viewRow'], d['viewFine'], d['frames'], "
      "d['events'], d['games'][0]['frame'], d['games'][0]['quit'], d['games'][0]['scores'], "
      "repr(d['games'][0]['initials']))";
  ASSERT_EQ(test::runCommand(tool("replay " + test::shellQuote((dir / "a.RPL").string())) + " | python3 -c " +
                                 test::shellQuote(script), &output), 0);
  // Defaults show through: the untouched last high score is all zeros, cheat and slow are false,
  // balls is 0, viewRow is 65535 and viewFine is 0. Event kinds print as numbers and the seed as
  // an unsigned decimal.
  EXPECT_EQ(output,
            "3 18364758544493064720 [3, 1, 2, 0, 0, 1] 000000012345 'Z\"\\x01' "
            "{'digits': '000000000000', 'name': '\\x00\\x00\\x00'} False False 0 65535 0 1234 "
            "[{'frame': 5, 'kind': 0, 'value': 17}, {'frame': 9, 'kind': 2, 'value': 2147483649}] "
            "1200 True ['000000000987'] 'A é'\n");

  // Six bytes carrying version 2 are refused with this message and status 1.
  test::writeBytes(dir / "bad.RPL", {'T', 'M', 'R', 'P', 2, 0});
  EXPECT_EQ(runTool("replay " + test::shellQuote((dir / "bad.RPL").string()), &output, true), 1);
  EXPECT_EQ(output, "not a recording this version can play: " + (dir / "bad.RPL").string() + "\n");
}

TEST(UnzipTool, WritesSafeEntriesAndSaysWhatItSkipped) {
  test::TempDir dir;
  // Six entries: a nested file, a name that climbs out of the folder, a directory, a resource
  // file, BROKEN with 2 stored bytes but a stated size of 3, and a deeper file.
  const Bytes archive = test::handArchive({test::stored("TILTMANIA/INTRO.PRG", {1, 2, 3}),
                                           test::stored("../evil", {6}),
                                           test::stored("TILTMANIA/", {}),
                                           test::stored("__MACOSX/TILTMANIA/._INTRO.PRG", {7}),
                                           {"BROKEN", {9, 9}, 0, 3},
                                           test::stored("TILTMANIA/MUSIC/TABLE1.MOD", {4, 5})});
  test::writeBytes(dir / "game.zip", archive);
  const auto out = dir / "out";
  std::string output;
  ASSERT_EQ(runTool("unzip " + test::shellQuote((dir / "game.zip").string()) + " " + test::shellQuote(out.string()),
                    &output, true), 0);
  // The BROKEN error comes ahead of every wrote or skipped line, and the directory entry
  // TILTMANIA/ gets no line at all; the other lines follow archive order.
  EXPECT_EQ(output, "[error] BROKEN: unpacked to the wrong size\n"
                    "wrote " + (out / "TILTMANIA/INTRO.PRG").string() + " (3 bytes)\n"
                    "skipped ../evil: a name that could lead outside the folder\n"
                    "skipped __MACOSX/TILTMANIA/._INTRO.PRG: a hidden file or a Mac resource file\n"
                    "wrote " + (out / "TILTMANIA/MUSIC/TABLE1.MOD").string() + " (2 bytes)\n");
  EXPECT_EQ(test::readBytes(out / "TILTMANIA/MUSIC/TABLE1.MOD"), (Bytes{4, 5}));
  // Nothing landed outside the output folder, and no resource folder was made.
  EXPECT_FALSE(std::filesystem::exists(dir / "evil"));
  EXPECT_FALSE(std::filesystem::exists(out / "__MACOSX"));

  // Bytes that form no archive give exit status 1.
  test::writeBytes(dir / "junk.zip", {1, 2, 3});
  EXPECT_EQ(runTool("unzip " + test::shellQuote((dir / "junk.zip").string()) + " " + test::shellQuote(out.string()),
                    &output), 1);
}

}  // namespace
}  // namespace lumen
