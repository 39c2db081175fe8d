// The HTTP client against a scripted loopback server: statuses, bodies that
// break off, silence, caps, redirects, addresses it must refuse.
#include "online/http.h"

#include <gtest/gtest.h>

#include "online_fixtures.h"

namespace lumen::test {
namespace {

// With the {2, 1} timeouts, the failure cases end quickly.
class HttpTest : public ::testing::Test {
 protected:
  // A silent server is given up after one second here.
  void SetUp() override { setHttpTimeouts({2, 1}); }
  void TearDown() override { setHttpTimeouts({}); }
};

// Only "name":"value" with no whitespace matches. A missing field, a space after the colon, or an
// unterminated string all give an empty result.
TEST(JsonField, ReadsOnlyTheExactForm) {
  const auto body = bytesOf(R"({"status":"ok","tag":"A1"})");
  EXPECT_EQ(jsonField(body, "status"), "ok");
  EXPECT_EQ(jsonField(body, "tag"), "A1");
  EXPECT_EQ(jsonField(body, "error"), "");
  EXPECT_EQ(jsonField(bytesOf(R"({"status": "ok"})"), "status"), "");
  EXPECT_EQ(jsonField(bytesOf(R"({"status":"unterminated)"), "status"), "");
}

// Accepted hosts are dotted quads starting with 127 and octets up to 255, localhost, and ::1 with
// or without brackets. A suffix, three parts, another first octet, 256, an empty host or an empty
// part are all refused.
TEST(LoopbackHost, OnlyThisMachine) {
  for (const char* host : {"127.0.0.1", "127.255.0.9", "localhost", "::1", "[::1]"}) EXPECT_TRUE(isLoopbackHost(host)) << host;
  for (const char* host : {"127.0.0.1.example", "127.0.0", "128.0.0.1", "127.0.0.256", "10.0.0.1", "", "127..0.1"})
    EXPECT_FALSE(isLoopbackHost(host)) << host;
}

// Every address here fails before any connection, with the same reason for GET and POST: no
// scheme, other schemes, http to a host that is not loopback, empty, and https with no host.
TEST_F(HttpTest, RefusesAddressesWithoutConnecting) {
  // Plain http to another machine would carry the token in the clear.
  for (const char* url : {"127.0.0.1:1/v1/art", "ftp://127.0.0.1/x", "file:///etc/passwd", "http://192.0.2.1/v1/art",
                          "http://example.invalid/v1/art", "", "https://"}) {
    std::string reason;
    EXPECT_FALSE(httpGet(url, &reason)) << url;
    EXPECT_EQ(reason, "the address cannot be read") << url;
    // Cleared so the POST check cannot pass on the GET's leftover reason.
    reason.clear();
    EXPECT_FALSE(httpPost(url, {}, {}, &reason)) << url;
    EXPECT_EQ(reason, "the address cannot be read") << url;
  }
}

// GET fails on 404. POST hands back status and body, so callers can read the error field. The raw
// request is checked for its method line, User-Agent, the caller's header, and the body after the
// blank line.
TEST_F(HttpTest, GetNeeds200WhilePostTakesAnyStatus) {
  ScriptedServer server({answering(rawAnswer(404, R"({"error":"nothing here"})"))});
  std::string reason;
  EXPECT_FALSE(httpGet(server.base() + "/x", &reason));
  EXPECT_EQ(reason, "the server refused the file");
  const auto answer = httpPost(server.base() + "/x", bytesOf("abc"), {"Content-Type: application/octet-stream"});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 404);
  EXPECT_EQ(jsonField(answer->body, "error"), "nothing here");
  const std::string request = server.requests().back();
  EXPECT_NE(request.find("POST /x HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(request.find("User-Agent: Tiltmania: Lumen!\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Type: application/octet-stream\r\n"), std::string::npos);
  EXPECT_TRUE(request.ends_with("\r\n\r\nabc"));
}

// Each misbehaviour is tried with a GET and then a POST on a fresh server.
TEST_F(HttpTest, FailuresOfTheServer) {
  const std::string whole = rawAnswer(200, std::string(1000, 'x'));
  std::string paddingLines;
  // That is 14 lines of 11 bytes each, 154 bytes in all. At 10 ms a byte the head takes over 1.5
  // s, longer than the one-second stall, yet no single gap is long enough to trip it.
  for (int i = 10; i < 24; ++i) paddingLines += "X-Pad: " + std::to_string(i) + "\r\n";
  struct Case {
    const char* what;
    Act act;
    const char* getReason;  // nullptr: the GET succeeds
    std::optional<std::size_t> postBody;  // nothing: no answer
    const char* postReason;
  } cases[] = {
      {"cut short", cutting(whole, whole.size() - 500), "the transfer broke off", 500, ""},
      {"closed at once", closing(), "the server did not answer", std::nullopt, "the server did not answer"},
      {"hangs", hanging(), "the server did not answer", std::nullopt, "the server did not answer"},
      // A head of short lines that takes longer than the stall time to
      // arrive, byte by byte.
      {"drips slowly but steadily", dripping(rawAnswer(200, "slow", paddingLines), std::chrono::milliseconds(10)), nullptr, 4,
       ""},
  };
  // A cut-short answer fails a GET, but a POST keeps the 500 body bytes that arrived, with no
  // reason set. The dripping answer succeeds for both, with the 4-byte body "slow".
  for (const Case& c : cases) {
    ScriptedServer server({c.act});
    std::string reason;
    const auto got = httpGet(server.base() + "/x", &reason);
    if (c.getReason) {
      EXPECT_FALSE(got) << c.what;
      EXPECT_EQ(reason, c.getReason) << c.what;
    } else {
      EXPECT_TRUE(got) << c.what;
    }
    reason.clear();
    const auto posted = httpPost(server.base() + "/x", bytesOf("r"), {}, &reason);
    ASSERT_EQ(posted.has_value(), c.postBody.has_value()) << c.what;
    if (posted) {
      EXPECT_EQ(posted->body.size(), *c.postBody) << c.what;
    }
    EXPECT_EQ(reason, c.postReason) << c.what;
  }
}

// The port comes from a server that has already been destroyed, so the refused connection reports
// "could not be reached" rather than "did not answer".
TEST_F(HttpTest, NobodyListening) {
  int port = 0;
  {
    ScriptedServer gone({closing()});
    port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
  }
  std::string reason;
  EXPECT_FALSE(httpGet("http://127.0.0.1:" + std::to_string(port) + "/x", &reason));
  EXPECT_EQ(reason, "the server could not be reached");
}

// A cap of 4999 on a 5000-byte body fails as a broken transfer. A cap equal to the body size
// passes, so the limit is inclusive.
TEST_F(HttpTest, BodiesAreCappedAsTheyArrive) {
  ScriptedServer server({answering(rawAnswer(200, std::string(5000, 'x')))});
  std::string reason;
  EXPECT_FALSE(httpGet(server.base() + "/x", &reason, 4999));
  EXPECT_EQ(reason, "the transfer broke off");
  const auto whole = httpGet(server.base() + "/x", &reason, 5000);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 5000u);
}

TEST_F(HttpTest, RedirectsAreNotFollowed) {
  // The second host must never see the token.
  ScriptedServer elsewhere({answering(rawAnswer(200, R"({"status":"ok","tag":"x"})"))}, "127.0.0.2");
  ScriptedServer server({answering(rawAnswer(307, "", "Location: " + elsewhere.base() + "/v1/runs\r\n"))});
  const auto answer = httpPost(server.base() + "/v1/runs", bytesOf("r"), {"Authorization: Bearer 00"});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 307);
  std::string reason;
  EXPECT_FALSE(httpGet(server.base() + "/v1/art", &reason));
  EXPECT_EQ(reason, "the server refused the file");
  EXPECT_EQ(elsewhere.requestCount(), 0);
}

// The timeouts are raised to 10 s, so only the flag set after 100 ms can end the hanging GET
// within five seconds.
TEST_F(HttpTest, CancellingEndsATransfer) {
  ScriptedServer server({hanging()});
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel = true;
  });
  setHttpTimeouts({10, 10});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(httpGet(server.base() + "/x", nullptr, maxAnswerBytes, &cancel));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  canceller.join();
}

// cancelHttpTransfers, called from another thread, ends a POST that was given no flag, and the
// POST reports "did not answer".
TEST_F(HttpTest, CancellingAtExitEndsEveryTransfer) {
  ScriptedServer server({hanging()});
  setHttpTimeouts({10, 10});
  std::thread exitSoon([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancelHttpTransfers();
  });
  const auto start = std::chrono::steady_clock::now();
  std::string reason;
  EXPECT_FALSE(httpPost(server.base() + "/x", bytesOf("r"), {}, &reason));
  EXPECT_EQ(reason, "the server did not answer");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  exitSoon.join();
}

}  // namespace
}  // namespace lumen::test
