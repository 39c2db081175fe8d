#pragma once
// A private PostgreSQL cluster on loopback for the tests, made with Debian's
// server programs and removed afterwards. PostgreSQL refuses to run as root,
// so as root the cluster belongs to a system user made for it.
#include <string>

#include "support/test_support.h"

namespace lumen::test {

class PostgresCluster {
 public:
  PostgresCluster();
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster&) = delete;
  PostgresCluster& operator=(const PostgresCluster&) = delete;

  // Empty when the cluster could not be started; `problem` says why.
  const std::string& conninfo() const { return conninfo_; }
  const std::string& problem() const { return problem_; }
  // Stops the server (closing every connection to it) and starts it again.
  bool restart() const;
  // Runs one SQL command through psql; true on success.
  bool sql(const std::string& command) const;

 private:
  bool start() const;
  std::string asOwner(const std::string& command) const;

  TempDir folder_;
  std::string owner_;  // empty: this user
  int port_ = 0;
  std::string conninfo_;
  std::string problem_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int freeLoopbackPort();

}  // namespace lumen::test
