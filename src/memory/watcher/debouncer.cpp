#include "memory/watcher/debouncer.h"

namespace orvane::memory {

namespace {
constexpr int kMaxBatchWindows = 4;
}

void WatchDebouncer::touch(Clock::time_point now) {
  if (!first_) first_ = now;
  last_ = now;
}

void WatchDebouncer::add_event(WatchEvent::Kind kind, std::filesystem::path path, Clock::time_point now) {
  touch(now);
  // One event per path, with its latest kind.
  const auto [it, added] = event_of_path_.try_emplace(path.string(), batch_.events.size());
  if (!added) {
    batch_.events[it->second].kind = kind;
    return;
  }
  batch_.events.push_back({kind, {std::move(path)}});
}

void WatchDebouncer::add_error(std::string error, Clock::time_point now) {
  touch(now);
  batch_.errors.push_back(std::move(error));
}

std::optional<WatchBatch> WatchDebouncer::take_settled(Clock::time_point now) {
  if (!first_) return std::nullopt;
  if (now - last_ < window_ && now - *first_ < window_ * kMaxBatchWindows) return std::nullopt;
  WatchBatch settled = std::move(batch_);
  batch_ = {};
  event_of_path_.clear();
  first_.reset();
  // Errors make the whole batch a rescan: they are reported instead of the events.
  if (!settled.errors.empty()) settled.events.clear();
  return settled;
}

}  // namespace orvane::memory
