/*
 * Runs the tiltmania-tool binary's check command on a temporary folder and compares its report:
 * one line per expected game file, then a verdict, with exit status 1 when the folder is not
 * accepted and 0 when it is. The folder is changed between runs, so each check sees the files left
 * by the step before it.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lumen {
namespace {

// Quoted so the path can be spliced into the shell commands given to runCommand.
std::string tool() { return test::shellQuote((test::binaryDir() / "tiltmania-tool").string()); }

TEST(CheckTool, ReportsEachFileAndTheVerdict) {
  test::TempDir dir;
  // The lowercase intro.prg is still reported under INTRO.PRG; INTRO.MOD is left out so the first
  // check fails.
  for (const char* name : {"intro.prg", "TABLE1.PRG", "TABLE2.PRG", "TABLE3.PRG", "TABLE4.PRG", "MOD2.MOD",
                           "TABLE1.MOD", "TABLE2.MOD", "TABLE3.MOD", "TABLE4.MOD"}) {
    test::writeBytes(dir / name, {'a', 'b', 'c'});
  }
  std::string out;
  // stderr is discarded, so only the report on stdout is searched.
  EXPECT_EQ(test::runCommand(tool() + " check " + test::shellQuote(dir.path().string()) + " 2>/dev/null", &out), 1);
  EXPECT_NE(out.find("INTRO.PRG   intro.prg  3 bytes  "
                     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  not known\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("INTRO.MOD   missing\n"), std::string::npos) << out;
  EXPECT_NE(out.find("not accepted: missing game file INTRO.MOD in "), std::string::npos) << out;

  // An empty INTRO.MOD is enough for acceptance, although the contents of every file are unknown
  // to the tool.
  test::writeBytes(dir / "INTRO.MOD", {});
  out.clear();
  EXPECT_EQ(test::runCommand(tool() + " check " + test::shellQuote(dir.path().string()) + " 2>/dev/null", &out), 0);
  EXPECT_NE(out.find("accepted: the game will start from this folder"), std::string::npos) << out;

  // A FIFO under a game file's name is unreadable, not waited on.
  std::filesystem::remove(dir / "TABLE3.PRG");
  ASSERT_EQ(test::runCommand("mkfifo " + test::shellQuote((dir / "TABLE3.PRG").string())), 0);
  out.clear();
  // timeout 20 turns a check that blocks on the FIFO into a failing exit status instead of a hung
  // test.
  EXPECT_EQ(test::runCommand("timeout 20 " + tool() + " check " + test::shellQuote(dir.path().string()) +
                             " 2>/dev/null", &out), 1);
  EXPECT_NE(out.find("TABLE3.PRG  TABLE3.PRG  unreadable\n"), std::string::npos) << out;

  // The FIFO from the previous step stays in place while TABLE1.PRG is reported missing.
  std::filesystem::remove(dir / "TABLE1.PRG");
  out.clear();
  EXPECT_EQ(test::runCommand(tool() + " check " + test::shellQuote(dir.path().string()) + " 2>/dev/null", &out), 1);
  EXPECT_NE(out.find("TABLE1.PRG  missing\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace lumen
