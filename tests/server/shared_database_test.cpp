// Service programs sharing one PostgreSQL database, as a service that
// outgrows one machine runs: a run posted to two of them at once is stored
// once, each shows the same leaderboard, and a restart of the database loses
// nothing that was answered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/http.h"
#include "online/online_fixtures.h"
#include "postgres_cluster.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "replay/table_runner.h"
#include "server/postgres_store.h"
#include "server_process.h"
#include "tools/builders/demo_folder.h"

namespace lumen::test {
namespace {

const std::vector<std::string> noPostLimits = {"--token-rate", "100000/100000", "--peer-rate", "100000/100000",
                                               "--replay-queue", "1000", "--peer-connections", "1000"};

// Each run from an installation of its own.
std::optional<HttpResponse> post(const std::string& base, const Bytes& body, std::size_t installation) {
  char token[65];
  std::snprintf(token, sizeof token, "%064zx", installation);
  return httpPost(base + "/v1/runs", body,
                  {"Authorization: Bearer " + std::string(token), "Content-Type: application/octet-stream"});
}

// A game on the demo's first table that drains ball after ball, its length
// and score set by the seed and the plunger's timing.
Recording demoGame(std::uint64_t seed) {
  std::string keys = "5 down f1\n6 up f1\n";
  for (int frame = 40; frame < 7000; frame += 500 + static_cast<int>(seed) * 20)
    keys += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 30 + static_cast<int>(seed) * 5) +
            " up plunger\n";
  HeadlessTable table(demoFile("TABLE1.PRG"), demoFile("TABLE1.MOD"), defaultStart(0, seed));
  table.start();
  table.run(parseKeyScript(keys), 7000);
  return table.recording();
}

class SharedDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { shared = new PostgresCluster; }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    ASSERT_FALSE(cluster.conninfo().empty()) << cluster.problem();
    ASSERT_TRUE(cluster.sql("DROP TABLE IF EXISTS runs"));
  }

  static PostgresCluster* shared;
  PostgresCluster& cluster = *shared;
};
PostgresCluster* SharedDatabase::shared = nullptr;

TEST_F(SharedDatabase, TwoServicesStoreEachRunOnceAndShowOneLeaderboard) {
  TempDir demo;
  writeDemoFolder(demo.path());
  std::vector<std::string> arguments = {"--postgres", cluster.conninfo(), "--data", demo.path().string(),
                                        "--replay-threads", "2"};
  arguments.insert(arguments.end(), noPostLimits.begin(), noPostLimits.end());
  ServerProcess first(arguments), second(arguments);
  ASSERT_TRUE(first.up() && second.up());
  // Three played games and forty runs that do not replay as they claim; each
  // posted to both services at the same moment.
  std::vector<Bytes> runs;
  for (std::uint64_t seed = 1; seed <= 3; ++seed) runs.push_back(demoGame(seed).serialize());
  ASSERT_EQ(Recording::parse(runs[0])->games.size(), 1u);
  for (std::uint64_t score = 1; score <= 40; ++score) runs.push_back(sampleRun(score).serialize());
  std::atomic<int> failures{0}, verified{0};
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      for (std::size_t i = next++; i < runs.size(); i = next++) {
        std::optional<HttpResponse> a, b;
        std::thread other([&] { b = post(second.base(), runs[i], i); });
        a = post(first.base(), runs[i], i);
        other.join();
        if (!a || !b || a->status != 200 || b->status != 200) ++failures;
        if (a && b) verified += jsonField(a->body, "status") == "verified" || jsonField(b->body, "status") == "verified";
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(verified, 3);
  PostgresStore store(cluster.conninfo());
  EXPECT_EQ(store.count(), static_cast<std::int64_t>(runs.size()));
  const std::optional<Bytes> page = httpGet(first.base() + "/table/1");
  ASSERT_TRUE(page);
  EXPECT_EQ(page, httpGet(second.base() + "/table/1"));
  EXPECT_EQ(store.best(1, 10).size(), 3u);
}

TEST_F(SharedDatabase, AStoreConnectsAgainAfterTheDatabaseRestarts) {
  PostgresStore store(cluster.conninfo());
  StoredRun run;
  run.tag = run.digest = "before";
  run.table = 1;
  EXPECT_TRUE(store.add(run, {}).second);
  ASSERT_TRUE(cluster.restart());
  run.tag = run.digest = "after";
  EXPECT_TRUE(store.add(run, {}).second);
  EXPECT_EQ(store.count(), 2);
}

TEST_F(SharedDatabase, ARestartOfTheDatabaseLosesNothingThatWasAnswered) {
  std::vector<std::string> arguments = {"--postgres", cluster.conninfo()};
  arguments.insert(arguments.end(), noPostLimits.begin(), noPostLimits.end());
  ServerProcess server(arguments);
  ASSERT_TRUE(server.up());
  // Clients post until answered 200, trying again after 503 or no answer, as the game does.
  constexpr int runs = 300;
  std::atomic<int> next{0}, answered{0}, unanswered{0}, retried{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      for (int i = next++; i < runs; i = next++) {
        bool taken = false;
        for (int attempt = 0; attempt < 100 && !taken; ++attempt) {
          const auto answer =
              post(server.base(), sampleRun(static_cast<std::uint64_t>(i) + 1).serialize(), static_cast<std::size_t>(i));
          taken = answer && answer->status == 200;
          if (!taken) {
            ++retried;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
          }
        }
        ++(taken ? answered : unanswered);
      }
    });
  }
  while (answered < runs / 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(cluster.restart());
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(answered, runs);
  PostgresStore store(cluster.conninfo());
  EXPECT_EQ(store.count(), runs);
  EXPECT_TRUE(server.stop());
}

}  // namespace
}  // namespace lumen::test
