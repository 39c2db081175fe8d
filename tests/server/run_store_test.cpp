// The two stores keep the same promises: a run once per game, the best
// verified run of each installation in order, the recording back by its tag.
#include <gtest/gtest.h>

#include <memory>

#include "postgres_cluster.h"
#include "server/postgres_store.h"
#include "server/sqlite_store.h"

namespace lumen::test {
namespace {

// The digest is the tag padded with '0' to 64 characters, so distinct tags give distinct digests.
// The name is "N" plus the tag's first two characters, so "r5" gives "Nr5".
StoredRun run(std::string tag, std::int32_t table, std::int64_t score, bool verified, std::int64_t postedAt,
              char installation = 'e') {
  StoredRun r;
  r.tag = tag;
  r.digest = tag + std::string(64 - tag.size(), '0');
  r.installation = std::string(64, installation);
  r.table = table;
  r.score = score;
  r.name = "N" + tag.substr(0, 2);
  r.verified = verified;
  r.status = verified ? "verified" : "unverified";
  r.postedAt = postedAt;
  return r;
}

class RunStoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  // One cluster serves the whole suite; the sqlite runs never use it.
  static void SetUpTestSuite() { cluster = new PostgresCluster; }
  static void TearDownTestSuite() {
    delete cluster;
    cluster = nullptr;
  }

  void SetUp() override {
    if (GetParam() == "sqlite") {
      store = std::make_unique<SqliteStore>(folder.path());
    } else {
      // If the cluster failed, the test stops here and reports why.
      ASSERT_FALSE(cluster->conninfo().empty()) << cluster->problem();
      // Every PostgreSQL test shares the cluster, so the table is dropped for a fresh start. Each
      // sqlite test already gets its own temporary folder.
      ASSERT_TRUE(cluster->sql("DROP TABLE IF EXISTS runs"));
      store = std::make_unique<PostgresStore>(cluster->conninfo());
    }
  }

  static PostgresCluster* cluster;
  TempDir folder;
  std::unique_ptr<RunStore> store;
};
PostgresCluster* RunStoreTest::cluster = nullptr;

TEST_P(RunStoreTest, KeepsEachRecordingOnce) {
  const Bytes recording = {1, 2, 3, 0, 255};
  const auto [first, added] = store->add(run("aa01", 1, 500, true, 10), recording);
  EXPECT_TRUE(added);
  StoredRun again = run("aa01", 1, 999, false, 20);
  // The same tag gives the same digest, so the second add is refused, and the first run comes back
  // with its own score, status and installation.
  const auto [earlier, addedAgain] = store->add(again, recording);
  EXPECT_FALSE(addedAgain);
  EXPECT_EQ(earlier.score, 500);
  EXPECT_EQ(earlier.status, "verified");
  EXPECT_EQ(earlier.installation, std::string(64, 'e'));
  EXPECT_EQ(store->count(), 1);
  EXPECT_EQ(store->recording("aa01"), recording);
  // An unknown tag gives an empty optional.
  EXPECT_FALSE(store->recording("bb02"));
}

TEST_P(RunStoreTest, BestVerifiedRunsOfATable) {
  store->add(run("r1", 1, 300, true, 5, '1'), {1});
  store->add(run("r2", 1, 900, false, 5, '2'), {2});  // not verified: not shown
  store->add(run("r3", 1, 300, true, 4, '3'), {3});   // same score, earlier
  store->add(run("r4", 2, 800, true, 5, '4'), {4});   // another table
  // A score beyond 32 bits checks that scores keep 64 bits in both stores.
  store->add(run("r5", 1, 1234567890123, true, 6, '5'), {5});
  std::vector<std::string> tags;
  for (const StoredRun& r : store->best(1, 10)) tags.push_back(r.tag);
  // Runs are ordered by score, highest first, with the earlier post first on a tie. r2 is left out
  // as unverified and r4 as belonging to another table.
  EXPECT_EQ(tags, (std::vector<std::string>{"r5", "r3", "r1"}));
  EXPECT_EQ(store->best(1, 1).front().score, 1234567890123);
  EXPECT_EQ(store->best(1, 1).front().name, "Nr5");
  EXPECT_TRUE(store->best(3, 10).empty());
}

TEST_P(RunStoreTest, OneBestRunPerInstallation) {
  store->add(run("a1", 1, 500, true, 5, 'a'), {1});
  store->add(run("a2", 1, 700, true, 6, 'a'), {2});
  store->add(run("a3", 1, 700, true, 4, 'a'), {3});   // as high, earlier: the one shown
  store->add(run("a4", 1, 9000, false, 4, 'a'), {4});  // not verified: does not count
  store->add(run("a5", 2, 100, true, 4, 'a'), {5});   // its best on another table
  store->add(run("b1", 1, 600, true, 5, 'b'), {6});
  store->add(run("b2", 1, 100, true, 5, 'b'), {7});
  std::vector<std::string> tags;
  for (const StoredRun& r : store->best(1, 10)) tags.push_back(r.tag);
  // Each installation shows only its best run, so a2, a1 and b2 drop out.
  EXPECT_EQ(tags, (std::vector<std::string>{"a3", "b1"}));
  EXPECT_EQ(store->best(1, 1).size(), 1u);
  // An installation's best is worked out table by table.
  EXPECT_EQ(store->best(2, 10).front().tag, "a5");
}

TEST_P(RunStoreTest, FindsByDigestAndKeepsNoBytesOfUnverifiedRuns) {
  EXPECT_FALSE(store->find(run("u1", 1, 5, false, 1).digest));
  store->add(run("u1", 1, 5, false, 1), Bytes(1000, 7));
  const std::optional<StoredRun> found = store->find(run("u1", 1, 5, false, 1).digest);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->tag, "u1");
  EXPECT_FALSE(found->verified);
  // An unverified run can still be found by its digest, but its recording bytes cannot be fetched.
  EXPECT_FALSE(store->recording("u1"));
}

// The parameter string becomes the test-name suffix.
INSTANTIATE_TEST_SUITE_P(Stores, RunStoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& param) { return param.param; });

}  // namespace
}  // namespace lumen::test
