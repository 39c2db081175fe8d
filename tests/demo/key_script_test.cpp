/*
 * Checks parseKeyScript, which turns lines of the form FRAME down|up KEY into RecordingEvents and
 * throws KeyScriptError for a line it cannot read. The first test parses one script that mixes
 * comments, blank lines, CRLF, tabs, runs of spaces, key names and a numeric code, and compares
 * the whole event list. The second test runs each malformed script on its own and checks the
 * reported line and the start of the message.
 */
#include "replay/key_script.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {

TEST(KeyScript, ReadsEventsNamesCodesAndComments) {
  const std::string script =
      "# launch the ball\n"
      "\n"
      "0 down f1\r\n"
      "  60\tdown   plunger   # pull\n"
      "120 up plunger\n"
      "120 down 55\n"
      "130 up left\n"
      "130 down right\n"
      "131 down nudge\n"
      "132 down return\n"
      "133 down escape\n"
      "134 up f8";  // no line end at the end
  // Names map to the codes this list expects: f1 is 14, plunger 8, left 1, right 2, and a bare 55
  // stays 55. Equal frames on following lines (120, 130) are accepted.
  const std::vector<RecordingEvent> expected{
      {0, RecordingEvent::keyPressed, 14},   {60, RecordingEvent::keyPressed, 8},
      {120, RecordingEvent::keyReleased, 8}, {120, RecordingEvent::keyPressed, 55},
      {130, RecordingEvent::keyReleased, 1}, {130, RecordingEvent::keyPressed, 2},
      {131, RecordingEvent::keyPressed, 7},  {132, RecordingEvent::keyPressed, 12},
      {133, RecordingEvent::keyPressed, 13}, {134, RecordingEvent::keyReleased, 21},
  };
  EXPECT_EQ(parseKeyScript(script), expected);
  EXPECT_TRUE(parseKeyScript("").empty());
  EXPECT_TRUE(parseKeyScript("# nothing\n\n   \n").empty());
}

TEST(KeyScript, RefusesAMalformedLineWithItsNumber) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"10 down", 1, "line 1: expected FRAME down|up KEY"},
      {"# fine\n10 down left extra", 2, "line 2: expected FRAME down|up KEY"},
      {"x down left", 1, "line 1: the frame \"x\" is not a number from 0 to 4294967295"},
      {"-1 down left", 1, "line 1: the frame \"-1\" is not a number"},
      {"4294967296 down left", 1, "line 1: the frame \"4294967296\" is not a number"},
      {"12a down left", 1, "line 1: the frame \"12a\" is not a number"},
      {"5 down left\n\n3 up left", 3, "line 3: frame 3 comes before the frame of the line above"},
      {"1 press left", 1, "line 1: \"press\" is neither down nor up"},
      {"1 DOWN left", 1, "line 1: \"DOWN\" is neither down nor up"},
      {"1 down 0", 1, "line 1: \"0\" is not a key code from 1 to 55 nor a key name"},
      {"1 down 56", 1, "line 1: \"56\" is not a key code"},
      {"1 down f9", 1, "line 1: \"f9\" is not a key code"},
      {"1 down Left", 1, "line 1: \"Left\" is not a key code"},
      {"1 down 3.5", 1, "line 1: \"3.5\" is not a key code"},
  };
  for (const Case& c : cases) {
    try {
      parseKeyScript(c.script);
      // This line is reached only when nothing was thrown, and ADD_FAILURE lets the loop go on to
      // the next case.
      ADD_FAILURE() << "accepted: " << c.script;
    } catch (const KeyScriptError& error) {
      EXPECT_EQ(error.line(), c.line) << c.script;
      // rfind(message, 0) is 0 only when the message starts the error text, so a case may give
      // just a prefix: "the frame \"-1\" is not a number" also matches the longer wording shown
      // for "x".
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace lumen
