// The service's own limits, tried as an attacker would on loopback: bodies
// with no length, floods of header lines, slow and many connections, long
// replays, too many posts and a full store.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "online/http.h"
#include "online/online_fixtures.h"
#include "server/service.h"
#include "server/sqlite_store.h"
#include "server_process.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

// A raw connection to the service, for requests no HTTP client would send.
class RawClient {
 public:
  // The connect result is kept, not asserted. A failed connect leaves connected_ false, so send
  // returns false without writing anything.
  explicit RawClient(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(socket_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False once the service no longer takes bytes.
  bool send(std::string_view bytes) {
    while (connected_ && !bytes.empty()) {
      // MSG_NOSIGNAL turns a write to a connection the service has closed into an error return
      // instead of a SIGPIPE that would end the test process.
      const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      // A partial send loops on the rest. Zero or an error means the peer no longer takes bytes,
      // which the tests treat as the service cutting the connection.
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return connected_;
  }
  // What the service sends until it closes the connection or `wait` passes.
  std::string read(std::chrono::milliseconds wait) {
    std::string text;
    const auto until = Clock::now() + wait;
    while (Clock::now() < until) {
      pollfd ready{socket_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      // The timeout is the time left, floored at 1 ms so rounding never gives a zero-timeout spin.
      // A timeout or failed poll just rechecks the deadline.
      if (::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(1, left.count()))) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
      // Zero bytes is an orderly close and a negative count an error. Either sets closed_, which
      // is never cleared for the object's life.
      if (got <= 0) {
        closed_ = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }
  // True when the service closed the connection within `wait`.
  bool closedWithin(std::chrono::milliseconds wait) {
    // The text is dropped; only closed_ matters. Because it stays set, a connection once seen
    // closed reports true on every later call, even with a 10 ms wait.
    read(wait);
    return closed_;
  }

 private:
  int socket_;
  bool connected_ = false;
  bool closed_ = false;
};

int portOf(const std::string& base) { return std::stoi(base.substr(base.rfind(':') + 1)); }

// Sixty-four hex digits, the shape the service accepts as an installation token.
const std::string token(64, 'd');

// The sender string becomes the bearer token, so each distinct string is a separate installation
// for per-token limits and duplicate checks.
std::optional<HttpResponse> post(const std::string& base, const Bytes& body, const std::string& sender = token) {
  return httpPost(base + "/v1/runs", body, {"Authorization: Bearer " + sender, "Content-Type: application/octet-stream"});
}

// GET / in at most a second.
bool pageAnsweredQuickly(const std::string& base) {
  // The timer covers connect and answer together, so a service that is slow to accept fails this
  // as well as one slow to reply.
  const auto started = Clock::now();
  const std::optional<Bytes> page = httpGet(base + "/");
  return page && Clock::now() - started < std::chrono::seconds(1);
}

// Holds every replay until `open`, and counts them.
class GateVerifier final : public RunVerifier {
 public:
  // Each call counts itself and wakes began() before blocking, so a test learns a replay has
  // started while the replay thread is still held. Every held replay returns verified once open()
  // is called.
  Verdict verify(const Recording&) override {
    std::unique_lock lock(mutex_);
    ++replays_;
    changed_.notify_all();
    // The predicate also stops the notify just above from releasing this same waiter early.
    changed_.wait(lock, [&] { return open_; });
    return {true, "verified"};
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `count` replays began.
  bool began(int count) {
    std::unique_lock lock(mutex_);
    // Returns false after five seconds, so a replay that never starts fails the caller's ASSERT
    // instead of hanging the test.
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return replays_ >= count; });
  }
  int replays() {
    std::lock_guard lock(mutex_);
    return replays_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int replays_ = 0;
};

class ServiceLimitsTest : public ::testing::Test {
 protected:
  // Order matters: the folder exists before the store opens in it, and members are destroyed in
  // reverse, so the store closes before the folder goes.
  TempDir storeFolder;
  SqliteStore store{storeFolder.path()};
  AgreeingVerifier agreeing;
};

// Each case uses a fresh connection and sends no body after the headers, so any answer is decided
// from the headers alone. The empty store at the end shows none got as far as storing.
TEST_F(ServiceLimitsTest, RequestsRefusedBeforeTheirBodyIsRead) {
  ServiceConfig config;
  config.limits.headerLines = 20;
  config.limits.requestMemory = 8192;
  LocalService service(config, store, agreeing);
  const std::string authorization = "Authorization: Bearer " + token + "\r\n";
  std::string manyLines, longLines;
  // Thirty short lines pass the limit of twenty. Two thousand lines of about 55 bytes each,
  // roughly 110 KB, pass both that limit and the 8192 bytes of request memory.
  for (int i = 0; i < 30; ++i) manyLines += "X-Line-" + std::to_string(i) + ": 1\r\n";
  for (int i = 0; i < 2000; ++i) longLines += "X-Long-" + std::to_string(i) + ": " + std::string(40, 'x') + "\r\n";
  const struct {
    const char* what;
    std::string request;
    const char* status;  // the answer's status line begins so; empty: the connection is closed without one
  } cases[] = {
      {"chunked", "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + authorization + "Transfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 411"},
      {"no length", "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + authorization + "\r\n", "HTTP/1.1 411"},
      {"too long", "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + authorization + "Content-Length: 99999999\r\n\r\n", "HTTP/1.1 413"},
      {"no token", "POST /v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n", "HTTP/1.1 401"},
      {"many header lines", "GET / HTTP/1.1\r\nHost: x\r\n" + manyLines + "\r\n", "HTTP/1.1 431"},
      {"long header lines", "GET / HTTP/1.1\r\nHost: x\r\n" + longLines + "\r\n", "HTTP/1.1 431"},
  };
  for (const auto& c : cases) {
    RawClient client(portOf(service.base()));
    client.send(c.request);
    const std::string answer = client.read(std::chrono::seconds(2));
    // The first forty bytes of what came back are printed with the case name, so a failure shows
    // the status line actually received.
    EXPECT_TRUE(answer.starts_with(c.status)) << c.what << ": " << answer.substr(0, 40);
  }
  EXPECT_EQ(store.count(), 0);
}

TEST_F(ServiceLimitsTest, PostedBodiesShareOneMemoryBudget) {
  ServiceConfig config;
  // One 600-byte body fits a 1000-byte budget, but two would need 1200. The second request is
  // therefore refused while the first still holds its share.
  config.limits.bodyMemory = 1000;
  LocalService service(config, store, agreeing);
  const std::string headers = "POST /v1/runs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                              "\r\nContent-Length: 600\r\n\r\n";
  // Held by pointer so reset() can close it mid-test and give back its 600 bytes.
  auto holding = std::make_unique<RawClient>(portOf(service.base()));
  holding->send(headers);
  EXPECT_EQ(holding->read(std::chrono::milliseconds(200)), "");  // waits for its body
  RawClient second(portOf(service.base()));
  second.send(headers);
  EXPECT_TRUE(second.read(std::chrono::seconds(2)).starts_with("HTTP/1.1 503"));
  holding.reset();
  // Gives the service time to see the close and release the reservation before the third request
  // asks for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawClient third(portOf(service.base()));
  // This one sends the full body. Any status other than 503 shows the budget freed once the
  // holding client went away.
  third.send(headers + std::string(600, 'j'));
  EXPECT_TRUE(third.read(std::chrono::seconds(2)).starts_with("HTTP/1.1 400"));  // read, and not a recording
}

TEST(ServiceProgramLimits, AChunkedFloodLeavesTheMemoryLow) {
  TempDir storeFolder;
  ServerProcess server({"--store", storeFolder.path().string()});
  ASSERT_TRUE(server.up());
  RawClient client(server.port());
  client.send("POST /v1/runs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
              "\r\nTransfer-Encoding: chunked\r\n\r\n");
  const std::string chunk = "100000\r\n" + std::string(0x100000, 'z') + "\r\n";
  std::size_t sent = 0;
  while (sent < (std::size_t{256} << 20) && client.send(chunk)) sent += 0x100000;
  // Reaching 256 MiB means the service kept taking a chunked body it answers 411. A peak under 100
  // MiB shows whatever it did read was not kept.
  EXPECT_LT(sent, std::size_t{256} << 20) << "the service read the whole body";
  EXPECT_LT(server.peakMemory(), 100 << 20);
  EXPECT_TRUE(pageAnsweredQuickly(server.base()));
}

TEST_F(ServiceLimitsTest, SlowClientsDoNotHoldTheService) {
  // Ten connections each send one byte of a GET every half second. After each round a fresh GET /
  // must still be answered within a second, so partial requests cannot tie up the threads that
  // serve others.
  LocalService service({}, store, agreeing);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 10; ++i) slow.push_back(std::make_unique<RawClient>(portOf(service.base())));
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  for (std::size_t byte = 0; byte < 3; ++byte) {
    for (auto& client : slow) client->send(request.substr(byte, 1));
    EXPECT_TRUE(pageAnsweredQuickly(service.base())) << "after byte " << byte;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

TEST_F(ServiceLimitsTest, ARequestMustArriveWithinItsTimeHoweverItsBytesAreSpaced) {
  ServiceConfig config;
  config.limits.requestTime = std::chrono::seconds(1);
  LocalService service(config, store, agreeing);
  RawClient client(portOf(service.base()));
  const auto started = Clock::now();
  // No blank line ever ends this request. Its 133 bytes at one per 100 ms would take over 13
  // seconds, far past the one-second limit.
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(100, 's');
  bool cut = false;
  for (std::size_t i = 0; i < request.size() && !cut; ++i) {
    // Each byte goes out alone, followed by a wait of up to 100 ms for a close. Bytes keep
    // arriving steadily, so a limit that restarted with every byte would never cut this client.
    cut = !client.send(request.substr(i, 1)) || client.closedWithin(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(cut);
  // 2.5 seconds leaves room for the one-second limit plus the 100 ms waits before the close is
  // noticed.
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));
  // A request sent at once is answered as before.
  EXPECT_TRUE(pageAnsweredQuickly(service.base()));
}

TEST_F(ServiceLimitsTest, OnePeerHoldsOnlySoManyConnections) {
  ServiceConfig config;
  config.limits.connectionsPerPeer = 3;
  LocalService service(config, store, agreeing);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<RawClient>(portOf(service.base())));
  // One of the four is turned away. Which one depends on the order in which
  // the service's threads count what they took, not on the order of connecting.
  const auto closed = [&] {
    return std::count_if(held.begin(), held.end(),
                         [](const auto& client) { return client->closedWithin(std::chrono::milliseconds(10)); });
  };
  const auto until = Clock::now() + std::chrono::seconds(2);
  // Spins up to two seconds for the first close. Each closed() call itself waits 10 ms on every
  // client not yet seen closed.
  while (closed() == 0 && Clock::now() < until) {
  }
  // The pause lets a second, wrongly refused connection show before the count. The one already
  // closed keeps counting once, because closed_ stays set.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(closed(), 1);
  // Closing all four must free the peer's slots, or the GET / below, from the same peer, would be
  // turned away.
  held.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(pageAnsweredQuickly(service.base()));
}

TEST_F(ServiceLimitsTest, OneRunPostedEightTimesAtOnceIsReplayedOnceAndPagesStillAnswer) {
  GateVerifier gate;
  LocalService service({}, store, gate);
  // The same recording goes out under eight tokens of a different hex digit each, so the duplicate
  // check has to go by content, not by sender.
  const Bytes run = sampleRun(4321).serialize();
  std::vector<std::optional<HttpResponse>> answers(8);
  std::vector<std::thread> posters;
  for (int i = 0; i < 8; ++i) {
    posters.emplace_back([&, i] { answers[static_cast<std::size_t>(i)] = post(service.base(), run, std::string(64, static_cast<char>('0' + i))); });
  }
  // Once the first replay is held at the gate, the other seven posts arrive during it.
  // gate.replays() later shows none of them started a replay of its own.
  ASSERT_TRUE(gate.began(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the other posts arrive while it replays
  // Pages must answer while a replay is blocked, so replay work cannot occupy the threads that
  // serve GET.
  EXPECT_TRUE(pageAnsweredQuickly(service.base()));
  gate.open();
  for (std::thread& t : posters) t.join();
  EXPECT_EQ(gate.replays(), 1);
  int verified = 0;
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    verified += jsonField(answer->body, "status") == "verified";
  }
  EXPECT_EQ(verified, 1);
  EXPECT_EQ(store.count(), 1);
}

TEST_F(ServiceLimitsTest, AFullReplayQueueIsAnswered429) {
  GateVerifier gate;
  ServiceConfig config;
  // With one replay thread and a queue of two, the held first replay takes the thread, posts two
  // and three fill the queue, and posts four and five are refused.
  config.limits.replayThreads = 1;
  config.limits.replayQueue = 2;
  LocalService service(config, store, gate);
  std::vector<std::optional<HttpResponse>> answers(5);
  std::vector<std::thread> posters;
  for (int i = 0; i < 5; ++i) {
    posters.emplace_back([&, i] {
      // One at a time into the queue: the first runs, two wait, two find it full.
      answers[static_cast<std::size_t>(i)] = post(service.base(), sampleRun(static_cast<std::uint64_t>(i) + 1).serialize(), std::string(64, static_cast<char>('a' + i)));
    });
    if (i == 0) {
      ASSERT_TRUE(gate.began(1));
    }
    // The 100 ms gaps keep arrival order equal to index order, so the expected statuses can be
    // listed by index.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The last two are joined before open(), which only works if their 429 comes while the gate is
  // still shut. The first three finish only after it opens.
  for (int i = 3; i < 5; ++i) posters[static_cast<std::size_t>(i)].join();
  gate.open();
  for (int i = 0; i < 3; ++i) posters[static_cast<std::size_t>(i)].join();
  const std::vector<int> expected = {200, 200, 200, 429, 429};
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(answers[i]) << i;
    EXPECT_EQ(answers[i]->status, expected[i]) << i;
  }
  EXPECT_EQ(store.count(), 3);
}

TEST_F(ServiceLimitsTest, PostsAreLimitedPerInstallationAndPerPeer) {
  ServiceConfig config;
  config.limits.postsPerToken = {2, 1};
  config.limits.postsPerPeer = {5, 1};  // every post counts against its peer, refused ones too
  LocalService service(config, store, agreeing);
  const std::string a(64, 'a'), b(64, 'b'), c(64, 'c');
  const struct {
    std::string sender;
    int status;
  } posts[] = {{a, 200}, {a, 200}, {a, 429}, {b, 200}, {b, 200}, {c, 429}};
  std::uint64_t score = 1;
  for (const auto& p : posts) {
    // score++ gives each post a different run, so no answer can come from the already-stored path.
    const auto answer = post(service.base(), sampleRun(score++).serialize(), p.sender);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, p.status) << score;
  }
  // Four rows: the two accepted posts of a and the two of b.
  EXPECT_EQ(store.count(), 4);
}

TEST_F(ServiceLimitsTest, AFullStoreTakesNoNewRunsButStillKnowsItsOwn) {
  ServiceConfig config;
  config.limits.storedRuns = 2;
  LocalService service(config, store, agreeing);
  ASSERT_EQ(post(service.base(), sampleRun(1).serialize())->status, 200);
  ASSERT_EQ(post(service.base(), sampleRun(2).serialize())->status, 200);
  const auto full = post(service.base(), sampleRun(3).serialize());
  EXPECT_EQ(full->status, 503);
  EXPECT_EQ(jsonField(full->body, "error"), "the store is full");
  // Run 2 posted again to a full store still gets 200 "already stored", so a known run is found
  // before the full-store refusal applies.
  const auto again = post(service.base(), sampleRun(2).serialize());
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(jsonField(again->body, "status"), "already stored");
  EXPECT_EQ(store.count(), 2);
}

}  // namespace
}  // namespace lumen::test
