#pragma once
// The events each window's page is owed, in the order they came, paced for a
// high-rate stream whose every event holds all of the one before (streamed
// answer text): a stream's event still waiting at the end of the queue is
// replaced by the next, and a window gets at most one of a stream's events
// per frame. Other events behind a waiting stream event wait with it, so
// the order stays; nothing else is merged. Any thread; the window layer
// takes what is due on its own thread.
//
//   if (paced.push(label, event, "assistant_delta")) schedule(take now);
//   auto due = paced.take(label, now);  // hand on due.events; come back after due.again
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/event_delivery.h"

namespace orvane::platform {

// One event for one page, as its bridge takes it.
struct PageEvent {
  std::string name;
  std::string target;  // the label it was sent to; empty: sent to every window
  std::string payload_json;
  core::LazyPayload lazy_payload = {};  // set: makes the payload in place of `payload_json`
  std::string grows = {};               // the payload's field whose text grows from one of the stream's events to the next

  std::string payload() const { return lazy_payload ? lazy_payload() : payload_json; }
};

class PacedEvents {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PacedEvents(std::chrono::milliseconds frame) : frame_(frame) {}

  // Queues `event` for the window. `stream` names the stream
  // it belongs to; empty for an ordinary event. True when nothing was queued
  // for the window before: the caller then has the queue taken.
  bool push(std::string_view window_label, PageEvent event, std::string_view stream = {});

  struct Due {
    std::vector<PageEvent> events;                    // to hand on now, in order
    std::optional<std::chrono::milliseconds> again;  // set: take again after this long
  };
  Due take(std::string_view window_label, Clock::time_point now);

  // The window's page is gone: what it was owed is dropped.
  void forget(std::string_view window_label);

 private:
  struct Item {
    PageEvent event;
    std::string stream;
  };
  struct Queue {
    std::deque<Item> items;
    std::optional<Clock::time_point> last_stream_delivery;
  };

  const std::chrono::milliseconds frame_;
  std::mutex mutex_;
  std::map<std::string, Queue, std::less<>> queues_;  // by window label
};

}  // namespace orvane::platform
