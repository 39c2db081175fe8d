#pragma once
// The tiltmania-server program started by a test on a free loopback port,
// killed at the end if the test did not stop it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumen::test {

class ServerProcess {
 public:
  // `arguments` follow the --listen option the object adds.
  explicit ServerProcess(const std::vector<std::string>& arguments);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // True once the service answered GET /.
  bool up() const { return up_; }
  const std::string& base() const { return base_; }
  int port() const { return port_; }
  // Sends SIGTERM and waits; true when the program ended with exit code 0.
  bool stop();
  // The most memory the program has held, in bytes (VmHWM).
  std::int64_t peakMemory() const;

 private:
  pid_t pid_ = 0;
  int port_ = 0;
  std::string base_;
  bool up_ = false;
};

}  // namespace lumen::test
