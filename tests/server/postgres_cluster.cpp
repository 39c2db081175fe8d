/*
 * Sets up a throwaway PostgreSQL cluster under a temporary folder by running initdb, pg_ctl and
 * psql through the shell. The constructor checks for the server programs, and as root it makes or
 * reuses a system user and hands it the data folder. It then runs initdb with trust authentication
 * for the role lumen, picks a free loopback port and starts the server. Any failure sets problem_
 * and leaves conninfo_ empty. asOwner wraps every server-program call. port_ stays nonzero only
 * while a started server may be running, so the destructor stops only such a server.
 */
#include "postgres_cluster.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

namespace lumen::test {
namespace {

const std::string bin = "/usr/lib/postgresql/15/bin/";
const char* clusterUser = "lumen-tests-pg";

}  // namespace

// The zeroed address has port 0, so bind lets the kernel choose a port, and getsockname reads it
// back. Because the socket is closed before the server binds, the port is only likely to be free.
int freeLoopbackPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  // sin_port is in network byte order.
  return ntohs(address.sin_port);
}

std::string PostgresCluster::asOwner(const std::string& command) const {
  // runuser -u runs the command as owner_; an empty owner_ runs it as the current user.
  return owner_.empty() ? command : "runuser -u " + owner_ + " -- " + command;
}

PostgresCluster::PostgresCluster() {
  if (!std::filesystem::exists(bin + "initdb")) {
    problem_ = "PostgreSQL's server programs are not installed (tools/setup.sh installs them)";
    return;
  }
  const std::filesystem::path data = folder_ / "data";
  std::filesystem::create_directories(data);
  if (::geteuid() == 0) {
    owner_ = clusterUser;
    // The || chain succeeds if the user already exists, if useradd makes it, or if it exists by
    // the final check. So it fails only when the user is still missing.
    if (runCommand("id -u " + owner_ + " >/dev/null 2>&1 || useradd --system --no-create-home " + owner_ +
                   " 2>/dev/null || id -u " + owner_ + " >/dev/null") != 0) {
      problem_ = "cannot make the user " + owner_;
      return;
    }
    // The system user must reach into the temporary folder, which holds the data folder, the
    // server log and the socket directory.
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
    runCommand("chown " + owner_ + " " + shellQuote(data.string()));
  }
  const std::string initLog = (folder_ / "initdb.log").string();
  // The redirection sits outside asOwner, so the calling user's shell writes initdb.log, not the
  // cluster's owner.
  if (runCommand(asOwner(bin + "initdb -D " + shellQuote(data.string()) + " -U lumen --auth=trust -E UTF8") + " > " +
                 shellQuote(initLog) + " 2>&1") != 0) {
    problem_ = "initdb failed; see " + initLog;
    return;
  }
  // start reads port_, so the port must be chosen first.
  port_ = freeLoopbackPort();
  if (!start()) {
    problem_ = "the PostgreSQL server did not start; see " + (folder_ / "server.log").string();
    // Resetting port_ keeps the destructor from stopping a server that never started.
    port_ = 0;
    return;
  }
  // The role lumen matches initdb's -U, and trust authentication means no password is needed.
  conninfo_ = "host=127.0.0.1 port=" + std::to_string(port_) + " user=lumen dbname=postgres connect_timeout=10";
}

bool PostgresCluster::start() const {
  const std::string log = (folder_ / "server.log").string();  // written by the cluster's owner
  // No fsync: the cluster lives as long as the test.
  const std::string options = "-k " + folder_.path().string() + " -h 127.0.0.1 -p " + std::to_string(port_) + " -F";
  // -w -t 60 makes pg_ctl wait up to 60 seconds for the server, so a true result means it is
  // accepting connections.
  return runCommand(asOwner(bin + "pg_ctl -D " + shellQuote((folder_ / "data").string()) + " -o " +
                            shellQuote(options) + " -l " + shellQuote(log) + " -w -t 60 start > /dev/null")) == 0;
}

bool PostgresCluster::restart() const {
  // The server is started again only if the fast stop, which ends open sessions, succeeded.
  return runCommand(asOwner(bin + "pg_ctl -D " + shellQuote((folder_ / "data").string()) +
                            " -m fast -w stop > /dev/null 2>&1")) == 0 &&
         start();
}

PostgresCluster::~PostgresCluster() {
  if (port_ != 0)
    runCommand(asOwner(bin + "pg_ctl -D " + shellQuote((folder_ / "data").string()) + " -m immediate -w stop > /dev/null 2>&1"));
}

bool PostgresCluster::sql(const std::string& command) const {
  // psql runs as the current user over TCP. client_min_messages and -q quiet notices such as those
  // from DROP TABLE IF EXISTS.
  return runCommand("PGOPTIONS=\"-c client_min_messages=warning\" psql -q -h 127.0.0.1 -p " + std::to_string(port_) + " -U lumen -d postgres -c " +
                    shellQuote(command) + " > /dev/null") == 0;
}

}  // namespace lumen::test
