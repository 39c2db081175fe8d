// The outbox and its sending pass, end to end against the service on
// loopback and against a scripted server that fails in every way: a file
// leaves the outbox only when it was taken or refused for good.
#include "online/online_scores.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "online/http.h"
#include "online_fixtures.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;

// Each test gets fresh folders. HTTP timeouts are shortened so that a silent server makes a pass
// give up in about a second. TearDown restores the defaults so later tests keep them.
class OnlineScoresTest : public ::testing::Test {
 protected:
  void SetUp() override { setHttpTimeouts({2, 1}); }
  void TearDown() override { setHttpTimeouts({}); }

  std::filesystem::path outbox() const { return user.path() / "replays" / "outbox"; }

  // Saves a recording into replays and queues it.
  std::filesystem::path queue(OnlineScores& scores, const std::string& name, std::uint64_t score) {
    // The replays folder is created first because a fresh TempDir does not have it yet.
    const std::filesystem::path saved = user.path() / "replays" / name;
    std::filesystem::create_directories(saved.parent_path());
    writeBytes(saved, sampleRun(score).serialize());
    scores.queue(saved);
    return saved;
  }

  // Names are sorted so comparisons do not depend on directory order. A missing outbox gives an
  // empty list instead of letting directory_iterator throw.
  std::vector<std::string> waiting() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(outbox())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(outbox())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs one sending pass synchronously and returns what it wrote to stderr.
  std::string pass() {
    ::testing::internal::CaptureStderr();
    sendOutbox(user.path());
    return ::testing::internal::GetCapturedStderr();
  }

  TempDir user;
  TempDir storeFolder;
};

TEST(RecordingFile, ByExtensionInAnyCase) {
  // A name counts when it ends in .rpl in any case. A further suffix such as .bak or .part, or a
  // name that is only the extension, does not count.
  for (const char* name : {"game.rpl", "GAME.RPL", "a.Rpl", "x.RPL:stream"}) EXPECT_TRUE(isRecordingFile(name)) << name;
  for (const char* name : {"game.RPL.bak", "game.rp", "rpl", "game.RPL.part", ".RP"}) EXPECT_FALSE(isRecordingFile(name)) << name;
}

TEST(RefusalForGood, OnlyJudgementsOfTheFile) {
  // Only statuses that judge the file itself are final. Redirects, authentication, not found,
  // timeouts, rate limits and server errors leave the file for a later pass.
  for (int status : {400, 403, 409, 410, 413, 415, 422}) EXPECT_TRUE(isRefusalForGood(status)) << status;
  for (int status : {200, 204, 301, 302, 307, 308, 401, 404, 407, 408, 429, 500, 502, 503})
    EXPECT_FALSE(isRefusalForGood(status)) << status;
}

TEST_F(OnlineScoresTest, TokenIsMadeOnceAndKeptPrivate) {
  const std::string token = installToken(user.path());
  ASSERT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((user.path() / "online.txt").c_str(), &info), 0);
  // Masking with 0777 compares only the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(installToken(user.path()), token);
  // A short or broken token is replaced; upper case and anything after 64 digits are kept as they are.
  writeBytes(user.path() / "online.txt", bytesOf("abc"));
  EXPECT_NE(installToken(user.path()), token);
  writeBytes(user.path() / "online.txt", bytesOf(std::string(64, 'F') + "\nmore"));
  EXPECT_EQ(installToken(user.path()), std::string(64, 'F'));
}

TEST_F(OnlineScoresTest, SentToTheServiceAndStoredOnce) {
  SqliteStore store(storeFolder.path());
  AgreeingVerifier verifier;
  LocalService service({}, store, verifier);
  ServiceAddress address(service.base());
  OnlineScores scores(user.path());
  const auto first = queue(scores, "a.RPL", 1200);
  queue(scores, "b.rpl", 3400);
  queue(scores, "a.RPL", 1200);  // the same recording twice is one file
  EXPECT_EQ(waiting(), (std::vector<std::string>{"a.RPL", "b.rpl"}));
  const std::string log = pass();
  EXPECT_THAT(log, HasSubstr("online scores: a.RPL sent, as "));
  EXPECT_THAT(log, HasSubstr("; verified"));
  EXPECT_TRUE(waiting().empty());
  EXPECT_TRUE(std::filesystem::exists(first));  // the saved copy stays
  // Two records rather than three show that a.RPL, queued twice, was stored once.
  EXPECT_EQ(store.count(), 2);
  // Sent again (a pass that ended before deleting it): stored once.
  scores.queue(first);
  EXPECT_THAT(pass(), HasSubstr("already stored"));
  EXPECT_EQ(store.count(), 2);
  // Uses the log of the first pass, which announced both files.
  EXPECT_EQ(log.find(installToken(user.path())), std::string::npos);  // the token is never logged
}

TEST_F(OnlineScoresTest, NothingIsLostThroughFailures) {
  // Shared by both cut cases. Cutting after 10 bytes stops inside the status line, while cutting 5
  // bytes short of the end leaves the head whole and the body short.
  const std::string cutAnswer = rawAnswer(200, R"({"status":"ok","tag":"T"})");
  struct Case {
    const char* what;
    Act act;
    bool kept;
    const char* line;
  } cases[] = {
      {"busy", answering(rawAnswer(429, "")), true, "a.rpl not taken now (429); later"},
      {"failing", answering(rawAnswer(500, "oops")), true, "a.rpl not taken now (500); later"},
      {"token not accepted", answering(rawAnswer(401, R"({"error":"who"})")), true, "not taken now (401)"},
      {"wrong address", answering(rawAnswer(404, "<html>")), true, "not taken now (404)"},
      {"moved", answering(rawAnswer(301, "", "Location: http://127.0.0.2:1/v1/runs\r\n")), true,
       "not taken now (301)"},
      {"hangs", hanging(), true, "a.rpl not sent (the server did not answer); it will be tried again"},
      {"closes", closing(), true, "a.rpl not sent (the server did not answer)"},
      {"head cut short", cutting(cutAnswer, 10), true, "not sent (the server did not answer)"},
      {"body cut short", cutting(cutAnswer, cutAnswer.size() - 5), false, "a.rpl sent, as ; "},
      {"malformed body", answering(rawAnswer(200, "<<not json\x01\x1b[31m>>")), false, "a.rpl sent, as ; \n"},
      {"refused", answering(rawAnswer(400, R"({"error":"bad table"})")), false, "a.rpl refused: bad table"},
      {"refused, control characters in the reason",
       answering(rawAnswer(422, "{\"error\":\"x\x1b[2J\ny\"}")), false, "refused: x?[2J?y"},
  };
  // Each case starts with one queued file and a new server. The outbox is removed at the end so
  // the next case starts the same way.
  for (const Case& c : cases) {
    OnlineScores scores(user.path());
    queue(scores, "a.rpl", 5);
    // A single act repeats for every connection, so any retry within the pass meets the same
    // behaviour.
    ScriptedServer server({c.act});
    ServiceAddress address(server.base());
    const std::string log = pass();
    EXPECT_THAT(log, HasSubstr(c.line)) << c.what;
    EXPECT_EQ(waiting().size(), c.kept ? 1u : 0u) << c.what;
    std::filesystem::remove_all(outbox());
  }
}

TEST_F(OnlineScoresTest, APassStopsAtTheFirstBusyAnswer) {
  OnlineScores scores(user.path());
  queue(scores, "1.rpl", 1);
  queue(scores, "2.rpl", 2);
  queue(scores, "3.rpl", 3);
  // Not a recording name, so the pass neither sends nor removes it.
  writeBytes(outbox() / "notes.RPL.bak", bytesOf("not sent"));
  ScriptedServer server({answering(rawAnswer(200, R"({"status":"ok","tag":"T1"})")),
                         answering(rawAnswer(503, ""))});
  ServiceAddress address(server.base());
  const std::string log = pass();
  EXPECT_THAT(log, HasSubstr("online scores: 1.rpl sent, as T1; ok"));
  EXPECT_THAT(log, HasSubstr("online scores: 2.rpl not taken now (503); later"));
  EXPECT_EQ(waiting(), (std::vector<std::string>{"2.rpl", "3.rpl", "notes.RPL.bak"}));
  EXPECT_EQ(server.requestCount(), 2);
  // The first request is the upload of 1.rpl; its body is the serialized recording, byte for byte.
  const std::string request = server.requests().front();
  EXPECT_THAT(request, HasSubstr("Authorization: Bearer " + installToken(user.path()) + "\r\n"));
  EXPECT_THAT(request, HasSubstr("Content-Type: application/octet-stream\r\n"));
  EXPECT_TRUE(request.ends_with(textOf(sampleRun(1).serialize())));
}

// Passes started with start() run in the background. Any start while a pass is still waiting on
// the hanging server is dropped, so exactly one new request follows each pass.
TEST_F(OnlineScoresTest, OnePassAtATime) {
  ScriptedServer server({hanging()});
  ServiceAddress address(server.base());
  OnlineScores scores(user.path());
  queue(scores, "a.rpl", 1);
  scores.start();
  while (server.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  scores.start();  // dropped: the first pass still waits for its answer
  scores.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the first pass gives up after 1 s
  scores.start();
  while (server.requestCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Waits past a second timeout so that any extra request would have arrived before the count is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(server.requestCount(), 2);
  // The hang never produced an answer, so the file stays.
  EXPECT_EQ(waiting(), std::vector<std::string>{"a.rpl"});
}

TEST_F(OnlineScoresTest, QueueFailureIsLogged) {
  OnlineScores scores(user.path());
  ::testing::internal::CaptureStderr();
  // Queuing a file that does not exist logs an error and adds nothing to the outbox.
  scores.queue(user.path() / "missing.rpl");
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("[error] online scores: cannot keep " + pathText(user.path() / "missing.rpl") + " to send: "));
  EXPECT_TRUE(waiting().empty());
}

}  // namespace
}  // namespace lumen::test
