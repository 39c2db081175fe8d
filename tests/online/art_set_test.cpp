// Picture sets: the description, and the offer and install end to end
// against the service on loopback, with answers and pictures that are wrong.
#include "online/art_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "base/files.h"
#include "data/sha256.h"
#include "online/http.h"
#include "online_fixtures.h"
#include "render/art_frame.h"
#include "render/png.h"
#include "tools/builders/demo_pictures.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;

// Sixty-four lower-case hex letters, the shape a digest must have: the cases below refuse one
// letter fewer and the same length in upper case.
const std::string digestA(64, 'a');

// A set parses from loose text and writes back to text that parses to the same set; each invalid
// text then breaks one rule on an otherwise valid description and must give no set.
TEST(ArtSetDescription, Rules) {
  // One valid file line, added to the faulty headers so that each case carries a single fault.
  const std::string file = digestA + " 12 ball_1.png https://h/ball_1.png\n";
  // Accepted here: a CR before the newline, a blank line, leading, trailing and repeated spaces,
  // and an http address, while ftp is refused below.
  const auto set = parseArtSet("version 3\r\nformat 1\n\n   " + digestA + "   12  ball_1.png   http://h/b  \n");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->version, 3);
  EXPECT_EQ(set->files, (std::vector<ArtFile>{{digestA, 12, "ball_1.png", "http://h/b"}}));
  // Writing and reading agree: describeArtSet's text parses back to an equal set.
  EXPECT_EQ(parseArtSet(describeArtSet(*set)), set);
  const struct {
    const char* what;
    std::string text;
  } invalid[] = {
      {"no files", "version 3\nformat 1\n"},
      {"03x", "version 03x\nformat 1\n" + file},
      {"-2 is below 1", "version -2\nformat 1\n" + file},
      {"no format", "version 3\n" + file},
      {"capital letter", "version 3\nformat 1\n" + digestA + " 12 Ball.png https://h/b\n"},
      {"other scheme", "version 3\nformat 1\n" + digestA + " 12 ball.png ftp://h/b\n"},
      {"name twice", "version 3\nformat 1\n" + file + file},
      {"short digest", "version 3\nformat 1\n" + digestA.substr(1) + " 12 b.png https://h/b\n"},
      {"upper-case digest", "version 3\nformat 1\n" + std::string(64, 'A') + " 12 b.png https://h/b\n"},
      {"signed size", "version 3\nformat 1\n" + digestA + " -12 b.png https://h/b\n"},
      {"path in the name", "version 3\nformat 1\n" + digestA + " 12 ../b.png https://h/b\n"},
      {"name too long", "version 3\nformat 1\n" + digestA + " 12 " + std::string(65, 'b') + ".png https://h/b\n"},
      {"other key", "version 3\nformat 1\ncolour 2\n" + file},
      {"three fields", "version 3 4\nformat 1\n" + file},
      {"version beyond 32 bits", "version 2147483648\nformat 1\n" + file},
      {"picture beyond the cap", "version 3\nformat 1\n" + digestA + " " + std::to_string(maxArtFileBytes + 1) +
                                     " b.png https://h/b\n"},
      {"two pictures of 2^63 bytes", "version 3\nformat 1\n" + digestA + " 9223372036854775808 a.png https://h/a\n" +
                                         digestA + " 9223372036854775808 b.png https://h/b\n"},
  };
  // The last case shows the sizes are summed without wrapping: 2^63 + 2^63 is 0 in 64 bits, yet
  // the text is still refused.
  for (const auto& c : invalid) EXPECT_FALSE(parseArtSet(c.text)) << c.what;
}

// Two files of 2^63 bytes and one of 5 would wrap to 5 when added in 64 bits; downloadSize gives
// the largest uint64 instead.
TEST(ArtSetDescription, DownloadSizeNeverWrapsAround) {
  const std::uint64_t half = std::uint64_t{1} << 63;
  const ArtSet set{3, 1, {{digestA, half, "a.png", "https://h/a"}, {digestA, half, "b.png", "https://h/b"},
                          {digestA, 5, "c.png", "https://h/c"}}};
  EXPECT_EQ(downloadSize(set, nullptr), std::numeric_limits<std::uint64_t>::max());
  // The installed set holds a.png and c.png with the same digests, so only b.png counts: 2^63
  // bytes.
  const InstalledArtSet installed{"art/2", {2, 1, {set.files[0], set.files[2]}}};
  EXPECT_EQ(downloadSize(set, &installed), half);
  EXPECT_FALSE(installedHasEveryFile(set, &installed));
  EXPECT_FALSE(installedHasEveryFile(set, nullptr));
  // With every file installed nothing is left to fetch and installedHasEveryFile holds.
  const InstalledArtSet everything{"art/2", {2, 1, set.files}};
  EXPECT_EQ(downloadSize(set, &everything), 0u);
  EXPECT_TRUE(installedHasEveryFile(set, &everything));
}

// Sizes round up to whole megabytes with a floor of one: 0 and 1 byte show 1 MB, 2^20 + 1 shows 2
// MB, and 5 << 30 shows 5120 MB.
TEST(ArtSetDescription, SizeText) {
  EXPECT_EQ(sizeText(0), "1 MB");
  EXPECT_EQ(sizeText(1), "1 MB");
  EXPECT_EQ(sizeText(1 << 20), "1 MB");
  EXPECT_EQ(sizeText((1 << 20) + 1), "2 MB");
  EXPECT_EQ(sizeText(std::uint64_t{5} << 30), "5120 MB");
}

// The service serves the files of pictures; query() fetches the description on its own thread, and
// offer() hands that answer to offerArtSet with scripted screens, keeping its stderr in log and
// the folder in use in folder.
class ArtSetFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown sets the timeouts back with {}, so the short ones chosen here end with each test.
    setHttpTimeouts({2, 1});
    // Fixed seeds keep the bytes the same from run to run; the version written here is the one the
    // offer installs, as art/<version>.
    writeBytes(pictures / "font.png", randomBytes(3000, 1));
    writeBytes(pictures / "ball.png", randomBytes(70000, 2));
    setVersion(4);
  }
  void TearDown() override { setHttpTimeouts({}); }

  void setVersion(int version) { writeBytes(pictures / "version.txt", bytesOf(std::to_string(version))); }

  // launch::async forces a separate thread, as the flow does while it waits; share() lets
  // offerArtSet read the answer through a pointer. The reason text is dropped.
  std::shared_future<std::optional<ArtSet>> query() {
    return std::async(std::launch::async, [] {
             std::string reason;
             return fetchArtSet(&reason);
           }).share();
  }

  // Each call replaces log, so a test reads only the lines of its latest offer.
  bool offer(ScriptedScreens& screens) {
    const auto answer = query();
    ::testing::internal::CaptureStderr();
    const bool result = offerArtSet(user.path(), &answer, &screens, folder);
    log = ::testing::internal::GetCapturedStderr();
    return result;
  }

  std::filesystem::path art() const { return user.path() / "art"; }

  // Members are built in declaration order, so pictures, store, config, service and address each
  // find what they use already made; reordering them would break that.
  TempDir user, storeFolder, picturesFolder;
  std::filesystem::path pictures = picturesFolder.path();
  SqliteStore store{storeFolder.path()};
  NoReplayVerifier verifier;
  ServiceConfig config{"", pictures, std::nullopt, std::nullopt};
  LocalService service{config, store, verifier};
  // A ServiceAddress decides which server the flow asks; the tests below make a newer one in scope
  // to send the question to a scripted server instead.
  ServiceAddress address{service.base()};
  std::optional<std::filesystem::path> folder;
  std::string log;
};

TEST_F(ArtSetFlow, DownloadedCheckedAndUpdatedSilentlyWhenUnchanged) {
  ScriptedScreens screens;
  screens.answers = {true};
  ASSERT_TRUE(offer(screens));
  ASSERT_EQ(screens.asked.size(), 1u);
  // The two pictures are 73000 bytes, shown as 1 MB by the rounding up of sizeText.
  EXPECT_EQ(screens.asked[0], (std::vector<std::string>{"DOWNLOAD THE", "HD GFX ART?", "1 MB"}));
  EXPECT_THAT(screens.busyTitles, ::testing::Contains("DOWNLOADING HD GFX ART"));
  EXPECT_EQ(folder, art() / "4");
  EXPECT_EQ(readBytes(art() / "4" / "ball.png"), readBytes(pictures / "ball.png"));
  EXPECT_THAT(log, HasSubstr("HD pictures: version 4 in place"));
  const auto installed = readInstalledSet(user.path());
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->set.version, 4);
  // Version 5 with the same pictures: put in place without a question, 4 removed.
  setVersion(5);
  // No answers are scripted; the unchanged pictures need no question at all.
  ScriptedScreens quiet;
  ASSERT_TRUE(offer(quiet));
  EXPECT_TRUE(quiet.asked.empty());
  EXPECT_EQ(folder, art() / "5");
  EXPECT_FALSE(std::filesystem::exists(art() / "4"));
  EXPECT_TRUE(std::filesystem::exists(art() / "5" / "font.png"));
  // Version 6 changes one picture: asked as an update of its size only.
  writeBytes(pictures / "font.png", randomBytes(3000, 3));
  setVersion(6);
  ScriptedScreens update;
  update.answers = {false};
  // Answering no keeps version 5 in use and logs the refusal.
  ASSERT_TRUE(offer(update));
  EXPECT_EQ(update.asked[0], (std::vector<std::string>{"UPDATE THE", "HD GFX ART?", "1 MB"}));
  EXPECT_THAT(log, HasSubstr("HD pictures: version 6 turned down"));
  EXPECT_EQ(folder, art() / "5");
  // Turned down: not asked again for 6, asked again for 7.
  ScriptedScreens later;
  ASSERT_TRUE(offer(later));
  EXPECT_TRUE(later.asked.empty());
  setVersion(7);
  // The same screens object is reused; asked grows from 0 to 1 because the previous offer asked
  // nothing.
  ASSERT_TRUE(offer(later));
  EXPECT_EQ(later.asked.size(), 1u);
}

// The demo picture set, offered by the service as a set of its pictures,
// comes through whole: every file a name the set may carry, checked, put in
// place and found again by the reader; among them a picture for every
// replacement slot, a ball for each table and the letters.
TEST_F(ArtSetFlow, TheDemoSetIsFetchedWhole) {
  // remove_all also deletes version.txt, so the version is written again after the demo pictures.
  std::filesystem::remove_all(pictures);
  writeDemoPictures(pictures);
  setVersion(4);
  ScriptedScreens screens;
  screens.answers = {true};
  ASSERT_TRUE(offer(screens));
  ASSERT_EQ(folder, art() / "4");
  const auto installed = readInstalledSet(user.path());
  ASSERT_TRUE(installed);
  std::set<std::string> names;
  for (const ArtFile& file : installed->set.files) {
    names.insert(file.name);
    EXPECT_EQ(readBytes(art() / "4" / file.name), readBytes(pictures / file.name)) << file.name;
    EXPECT_TRUE(readPng(art() / "4" / file.name).valid) << file.name;
  }
  // Slots from 1 up to pictureSlots - 1 must each appear exactly once.
  for (int id = 1; id < pictureSlots; ++id) EXPECT_EQ(names.count(std::string(pictureName(id)) + ".png"), 1u) << id;
  for (const char* name : {"ball1.png", "ball2.png", "ball3.png", "ball4.png", "font.png"}) EXPECT_EQ(names.count(name), 1u) << name;
}

// Version 4 is installed first; then, for each wrongly described picture, a scripted server offers
// version 9, and the offer must end with version 4 still in use and neither 9.part nor 9 left
// behind.
TEST_F(ArtSetFlow, AWrongPictureLeavesTheOldSet) {
  ScriptedScreens screens;
  screens.answers = {true};
  ASSERT_TRUE(offer(screens));
  ASSERT_EQ(folder, art() / "4");
  // The service describes pictures that then arrive different: a digest
  // that does not match, and a file longer than its line says.
  const std::string description = describeArtFolder(pictures, service.base());
  for (const std::string& wrong : {std::string("ball.png"), std::string("font.png")}) {
    ArtSet set = *parseArtSet(description);
    set.version = 9;
    for (ArtFile& file : set.files) {
      if (file.name != wrong) continue;
      if (wrong == "ball.png") {
        file.digest = std::string(64, '0');
      } else {
        file.name = "letters.png";  // not on disk yet: fetched, and longer than it says
        file.size -= 1;
      }
    }
    // The scripted server answers only the description; the file addresses in it still point at
    // the real service.
    ScriptedServer liar({answering(rawAnswer(200, describeArtSet(set)))});
    ServiceAddress lying(liar.base());
    ScriptedScreens yes;
    yes.answers = {true};
    ASSERT_TRUE(offer(yes));
    EXPECT_THAT(log, HasSubstr("HD pictures: version 9 not fetched: "));
    EXPECT_EQ(folder, art() / "4");
    EXPECT_TRUE(std::filesystem::exists(art() / "4" / "set.txt"));
    // A failed fetch leaves no staging folder and no new set.
    EXPECT_FALSE(std::filesystem::exists(art() / "9.part"));
    EXPECT_FALSE(std::filesystem::exists(art() / "9"));
  }
}

// A new zero-byte file adds nothing to the size, but the set is still not whole, so the question
// comes, showing 1 MB since sizeText(0) gives that.
TEST_F(ArtSetFlow, ANewEmptyPictureIsStillAsked) {
  ScriptedScreens screens;
  screens.answers = {true};
  ASSERT_TRUE(offer(screens));
  ASSERT_EQ(folder, art() / "4");
  // Nothing to download by size, but a picture that is not there yet.
  ArtSet set = *parseArtSet(describeArtFolder(pictures, service.base()));
  set.version = 9;
  // sha256Hex of no bytes matches the empty file's size of 0, so its line is consistent.
  set.files.push_back({sha256Hex({}), 0, "empty.png", service.base() + "/empty.png"});
  ScriptedServer newer({answering(rawAnswer(200, describeArtSet(set)))});
  ServiceAddress newerAddress(newer.base());
  ScriptedScreens asked;
  ASSERT_TRUE(offer(asked));
  EXPECT_EQ(asked.asked, (std::vector<std::vector<std::string>>{{"UPDATE THE", "HD GFX ART?", "1 MB"}}));
  EXPECT_EQ(folder, art() / "4");
}

// No set is installed first; each pass cancels mid-download, and neither way may leave art/4
// behind.
TEST_F(ArtSetFlow, EscapeCancelsAndQuitEndsTheGame) {
  // Pictures that arrive slowly enough to be cancelled.
  ArtSet set = *parseArtSet(describeArtFolder(pictures, service.base()));
  const std::string picture = textOf(readBytes(pictures / "font.png"));
  ScriptedServer drip({dripping(rawAnswer(200, picture), std::chrono::milliseconds(5))});
  // Every file is fetched from the dripping server, which answers with font.png's bytes, so the
  // download lasts long enough for the event to arrive.
  for (ArtFile& file : set.files) file.url = drip.base() + "/" + file.name;
  ScriptedServer describes({answering(rawAnswer(200, describeArtSet(set)))});
  ServiceAddress address2(describes.base());
  for (PromptEvent event : {PromptEvent::escape, PromptEvent::quit}) {
    ScriptedScreens screens;
    screens.answers = {true};
    screens.eventAfterBusy = 3;
    screens.event = event;
    const bool goOn = offer(screens);
    // Escape returns true with a cancelled line in the log; quit returns false.
    if (event == PromptEvent::escape) {
      EXPECT_TRUE(goOn);
      EXPECT_THAT(log, HasSubstr("HD pictures: version 4 not fetched: cancelled"));
    } else {
      EXPECT_FALSE(goOn);  // the game ends: no line about the pictures
    }
    EXPECT_FALSE(std::filesystem::exists(art() / "4"));
  }
}

// Without screens, or without an answer, the flow asks nothing, returns true and leaves the folder
// empty; then a description of format 2 is only logged.
TEST_F(ArtSetFlow, NothingAskedWithoutLettersOrAnswer) {
  std::optional<std::filesystem::path> none;
  const auto answer = query();
  EXPECT_TRUE(offerArtSet(user.path(), &answer, nullptr, none));
  EXPECT_TRUE(offerArtSet(user.path(), nullptr, nullptr, none));
  EXPECT_FALSE(none);
  // A newer format is never installed.
  ScriptedServer newer({answering(rawAnswer(200, "version 8\nformat 2\n" + digestA + " 1 a.png https://h/a\n"))});
  ServiceAddress newerAddress(newer.base());
  ScriptedScreens screens;
  // The offer goes on even though the set is refused.
  ASSERT_TRUE(offer(screens));
  EXPECT_THAT(log, HasSubstr("HD pictures: version 8 needs a newer game"));
  EXPECT_TRUE(screens.asked.empty());
}

// The hanging server never answers; the flow still returns true, logs that it will ask next time,
// and shows only the looking screen.
TEST_F(ArtSetFlow, ASlowServiceIsNotWaitedFor) {
  ScriptedServer silent({hanging()});
  ServiceAddress slowAddress(silent.base());
  setHttpTimeouts({5, 4});  // the query outlasts the 3 s the flow waits
  ScriptedScreens screens;
  const auto answer = query();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(offerArtSet(user.path(), &answer, &screens, folder));
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("HD pictures: the server is slow to answer; asking again next time"));
  EXPECT_EQ(screens.busyTitles, std::vector<std::string>{"LOOKING FOR HD GFX ART"});
}

}  // namespace
}  // namespace lumen::test
