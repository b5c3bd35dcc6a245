#include "platform/paced_events.h"

namespace orvane::platform {

bool PacedEvents::push(std::string_view window_label, PageEvent event, std::string_view stream) {
  std::lock_guard lock(mutex_);
  auto it = queues_.find(window_label);
  if (it == queues_.end()) it = queues_.emplace(std::string(window_label), Queue{}).first;
  auto& items = it->second.items;
  const bool was_empty = items.empty();
  if (!stream.empty() && !was_empty && items.back().stream == stream) {
    items.back().event = std::move(event);
  } else {
    items.push_back({std::move(event), std::string(stream)});
  }
  return was_empty;
}

PacedEvents::Due PacedEvents::take(std::string_view window_label, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Due due;
  auto it = queues_.find(window_label);
  if (it == queues_.end()) return due;
  Queue& queue = it->second;
  while (!queue.items.empty()) {
    Item& next = queue.items.front();
    if (!next.stream.empty()) {
      if (queue.last_stream_delivery && now < *queue.last_stream_delivery + frame_) {
        due.again = std::chrono::ceil<std::chrono::milliseconds>(*queue.last_stream_delivery + frame_ - now);
        break;
      }
      queue.last_stream_delivery = now;
    }
    due.events.push_back(std::move(next.event));
    queue.items.pop_front();
  }
  return due;
}

void PacedEvents::forget(std::string_view window_label) {
  std::lock_guard lock(mutex_);
  if (auto it = queues_.find(window_label); it != queues_.end()) it->second.items.clear();
}

}  // namespace orvane::platform
