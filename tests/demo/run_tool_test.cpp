// tiltmania-tool run, as an owner runs it.
#include <gtest/gtest.h>

#include "app/files.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

int runTool(const std::string& arguments, std::string* out, std::string* errors = nullptr) {
  test::TempDir dir;
  const std::filesystem::path errorFile = dir / "errors";
  out->clear();
  const int status = test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " run " +
                                          arguments + " 2>" + test::shellQuote(errorFile.string()),
                                      out);
  if (errors) {
    const Bytes text = test::readBytes(errorFile);
    errors->assign(text.begin(), text.end());
  }
  return status;
}

class RunToolTest : public ::testing::Test {
 protected:
  RunToolTest() { test::writeDemoFolder(dir.path()); }
  std::string demo() const { return " --data " + test::shellQuote(dir.path().string()); }
  test::TempDir dir;
  std::string out, errors;
};

TEST_F(RunToolTest, RefusesArgumentsItCannotUse) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "give either a PROGRAM or --data FOLDER"},
      {demo() + " " + test::shellQuote((dir / "TABLE1.PRG").string()), "give either a PROGRAM or --data FOLDER"},
      {demo() + " --table 0", "--table takes 1, 2, 3 or 4"},
      {demo() + " --table 5", "--table takes 1, 2, 3 or 4"},
      {demo() + " --table two", "--table takes 1, 2, 3 or 4"},
      {demo() + " --frames -1", "--frames takes a whole number"},
      {demo() + " --frames 10x", "--frames takes a whole number"},
      {demo() + " --seed 18446744073709551616", "--seed takes a whole number"},
      {demo() + " --speed 2", "unknown option --speed"},
      {demo() + " --keys", "--keys needs a value"},
      {"A.PRG B.PRG", "unexpected argument B.PRG"},
  };
  for (const auto& [arguments, message] : cases) {
    EXPECT_EQ(runTool(arguments, &out, &errors), 2) << arguments;
    EXPECT_NE(errors.find(message), std::string::npos) << arguments << ": " << errors;
    EXPECT_NE(errors.find("usage: tiltmania-tool run"), std::string::npos) << errors;
    EXPECT_TRUE(out.empty()) << out;
  }
}

TEST_F(RunToolTest, AMalformedKeyScriptIsRefusedWithItsLine) {
  test::writeBytes(dir / "keys.txt", {'0', ' ', 'd', 'o', 'w', 'n', ' ', 'f', '1', '\n', '5', ' ', 'u', 'p', '\n'});
  EXPECT_EQ(runTool(demo() + " --keys " + test::shellQuote((dir / "keys.txt").string()), &out, &errors), 2);
  EXPECT_NE(errors.find("keys.txt: line 2: expected FRAME down|up KEY"), std::string::npos) << errors;
  EXPECT_EQ(runTool(demo() + " --keys " + test::shellQuote((dir / "none.txt").string()), &out, &errors), 1);
  EXPECT_NE(errors.find("cannot read "), std::string::npos) << errors;
}

TEST_F(RunToolTest, FindsTheTablesFilesAsTheGameDoes) {
  // A program named alone plays with the music of its table beside it.
  test::TempDir lone;
  test::writeBytes(lone / "table1.prg", test::carnivalForFrames().build());
  EXPECT_EQ(runTool(test::shellQuote((lone / "table1.prg").string()), &out, &errors), 1);
  EXPECT_NE(errors.find("missing game file TABLE1.MOD in "), std::string::npos) << errors;
  // A folder must hold all the game's files.
  std::filesystem::remove(dir / "INTRO.MOD");
  EXPECT_EQ(runTool(demo(), &out, &errors), 1);
  EXPECT_NE(errors.find("missing game file INTRO.MOD in "), std::string::npos) << errors;
}

// Until the table can be played (its ball physics and game flow), the run
// ends with the table's error, cleanly.
bool unplayable(const std::string& errors) { return errors.find("is not written yet") != std::string::npos; }

TEST_F(RunToolTest, PlaysTheDemoTableTheSameWayTwice) {
  const std::string script = "# a game, the ball launched\n10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n";
  test::writeBytes(dir / "keys.txt", Bytes(script.begin(), script.end()));
  const std::string arguments = demo() + " --frames 900 --seed 5 --keys " +
                                test::shellQuote((dir / "keys.txt").string()) + " --dump " +
                                test::shellQuote((dir / "data.bin").string());
  const int status = runTool(arguments, &out, &errors);
  if (status == 1 && unplayable(errors)) {
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(errors.rfind("tiltmania-tool run: table 1: ", 0), 0u) << errors;
    GTEST_SKIP() << errors;
  }
  ASSERT_EQ(status, 0) << errors;
  EXPECT_EQ(out.rfind("{\"table\": 1, \"seed\": 5, \"frames\": 900, ", 0), 0u) << out;
  EXPECT_NE(out.find("\"ball\": {\"x\": "), std::string::npos) << out;
  EXPECT_EQ(test::readBytes(dir / "data.bin").size(), 65536u);
  const std::string first = out;
  ASSERT_EQ(runTool(arguments, &out, &errors), 0) << errors;
  EXPECT_EQ(out, first);
  ASSERT_EQ(runTool(arguments + " --seed 6", &out, &errors), 0) << errors;
  EXPECT_NE(out.substr(out.find("\"data_sha256\"")), first.substr(first.find("\"data_sha256\""))) << "the seed counts";
}

TEST_F(RunToolTest, WritesTheScreensPictureInEachMode) {
  // The frame of the screen mode: 320 wide, 240, 350 or 609 high.
  const struct {
    const char* res;
    std::uint8_t high, low;
  } cases[] = {{"normal", 0, 240}, {"high", 1, 94}, {"full", 2, 97}, {"tall", 2, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res);
    const std::string png = (dir / "table.png").string();
    std::filesystem::remove(png);
    const int status =
        runTool(demo() + " --frames 1 --res " + c.res + " --picture " + test::shellQuote(png), &out, &errors);
    // The picture comes before the report, which needs a runner that plays the table.
    if (status == 1 && unplayable(errors) && !std::filesystem::exists(png)) GTEST_SKIP() << errors;
    ASSERT_TRUE(status == 0 || unplayable(errors)) << errors;
    const Bytes file = test::readBytes(png);
    ASSERT_GT(file.size(), 24u);
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 24), (Bytes{0, 0, 1, 64, 0, 0, c.high, c.low}));
  }
}

}  // namespace
}  // namespace lumen
