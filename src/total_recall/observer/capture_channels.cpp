#include "total_recall/observer/capture_channels.h"

#include <iterator>

namespace orvane::total_recall {
namespace capture_channels {

template <class Item>
std::vector<Item> take_all(std::mutex& mutex, std::deque<Item>& items) {
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return {};
  std::vector<Item> taken(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
  items.clear();
  return taken;
}

}  // namespace capture_channels

void RecentInputBuffer::push(std::uint8_t code) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return;
  while (codes_.size() >= kCapacity) codes_.pop_front();
  codes_.push_back(code);
}

std::vector<std::uint8_t> RecentInputBuffer::drain() { return capture_channels::take_all(mutex_, codes_); }

EnqueueResult CaptureRequestQueue::push(CaptureRequest request) {
  if (is_legacy_fallback_trigger(request.trigger)) return EnqueueResult::legacy_refused;
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return EnqueueResult::busy;
  while (requests_.size() >= kCapacity) requests_.pop_front();
  requests_.push_back(std::move(request));
  return EnqueueResult::queued;
}

std::vector<CaptureRequest> CaptureRequestQueue::drain() { return capture_channels::take_all(mutex_, requests_); }

}  // namespace orvane::total_recall
