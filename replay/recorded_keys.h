#pragma once
// A recording's keys handed to a table as it plays, frame step by frame step.
#include <cstddef>
#include <cstdint>
#include <span>

#include "replay/recording.h"

namespace lumen {

// Calls key(code, down) for each key event recorded before frame step
// `frame`, going on from events[next] and moving `next` past every event up
// to that step; music states are not keys and are passed over.
template <typename Key>
void deliverRecordedKeys(std::span<const RecordingEvent> events, std::size_t& next, std::uint64_t frame, Key&& key) {
  for (; next < events.size() && events[next].frame <= frame; ++next) {
    const RecordingEvent& event = events[next];
    if (event.frame == frame && event.kind != RecordingEvent::musicWord) {
      key(static_cast<int>(event.value), event.kind == RecordingEvent::keyPressed);
    }
  }
}

}  // namespace lumen
