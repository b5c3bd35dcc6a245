/*
 * Listens for five model download and warm-up events on a bus, parses each payload and appends it
 * to one list under a mutex, so that a test can block on a condition over the list or take a copy
 * of it. The callbacks hold a pointer to the recorder, so it must live as long as the bus can
 * still deliver to it.
 */
#pragma once
// Records the events a test's event hub sends, in order, as parsed JSON.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/events.h"

namespace orvane::asr::local::testing {

class EventRecorder {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  explicit EventRecorder(core::EventBus& bus) {
    for (const char* name : {"model-download-status", "model-download-completed", "model-warmup-started",
                             "model-warmup-completed", "model-warmup-failed"}) {
      bus.listen(name, [this, name](std::string_view payload) {
        std::lock_guard lock(mutex_);
        events_.push_back({name, nlohmann::json::parse(payload)});
        changed_.notify_all();
      });
    }
  }

  // Waits until `ready(events)` holds; false after 10 s.
  template <class Predicate>
  bool wait_until(Predicate ready) const {
    std::unique_lock lock(mutex_);
    // The predicate runs with the mutex held, so it must read the list it is given; calling
    // events(), names() or stages() inside it would lock the same mutex twice.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ready(events_); });
  }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& event : events()) out.push_back(event.name);
    return out;
  }
  // The "stage" of every "model-download-status" event, in order.
  std::vector<std::string> stages() const {
    std::vector<std::string> out;
    for (const auto& event : events()) {
      // The event is const here, so operator[] cannot add a key: each status payload must carry
      // "stage", and as a string.
      if (event.name == "model-download-status") out.push_back(event.payload["stage"]);
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Event> events_;
};

}  // namespace orvane::asr::local::testing
