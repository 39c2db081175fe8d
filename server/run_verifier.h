#pragma once
// Each posted run is checked by replaying its recording and comparing the
// replayed result with the one it claims. The service asks through this
// interface; `NoReplayVerifier` stands in while this service has no way to
// replay a table, and says so in the run's status.
#include <string>

#include "replay/recording.h"

namespace lumen {

struct Verdict {
  bool verified = false;
  std::string status;  // told to the sender
};

class RunVerifier {
 public:
  virtual ~RunVerifier() = default;
  virtual Verdict verify(const Recording& recording) = 0;
};

class NoReplayVerifier final : public RunVerifier {
 public:
  Verdict verify(const Recording&) override { return {false, "stored unverified: this service cannot replay games yet"}; }
};

}  // namespace lumen
