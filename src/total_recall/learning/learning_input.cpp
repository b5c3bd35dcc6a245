#include "total_recall/learning/learning_input.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "total_recall/event_store.h"

namespace orvane::total_recall::learning {

namespace learning_input {

constexpr std::size_t kMaxFrames = 16;

bool is_priority_trigger(CaptureTrigger trigger) {
  switch (trigger) {
    case CaptureTrigger::app_switch:
    case CaptureTrigger::window_focus:
    case CaptureTrigger::enter_send:
    case CaptureTrigger::voice_input_paste:
    case CaptureTrigger::voice_assistant_paste:
    case CaptureTrigger::manual:
      return true;
    default:
      return false;
  }
}

// Events without a hash and without a path all share "path:".
std::string frame_key(const TotalRecallEvent& event) {
  return event.frame_hash ? "hash:" + std::to_string(*event.frame_hash) : "path:" + event.screenshot_path;
}

std::vector<const TotalRecallEvent*> distinct_frames(const std::vector<TotalRecallEvent>& events) {
  std::unordered_set<std::string> seen;
  std::vector<const TotalRecallEvent*> frames;
  for (const TotalRecallEvent& event : events) {
    if (seen.insert(frame_key(event)).second) frames.push_back(&event);
  }
  return frames;
}

// Positions in 0..n-1 of n > 16 distinct frames.
std::set<std::size_t> chosen_positions(const std::vector<const TotalRecallEvent*>& frames) {
  const std::size_t n = frames.size();
  std::set<std::size_t> chosen{n - 1};
  for (std::size_t i = 0; i < n; ++i) {
    if (is_priority_trigger(frames[i]->trigger)) chosen.insert(i);
  }
  if (chosen.size() <= kMaxFrames) {
    // n - 1 >= 16, so the sixteen spaced positions are distinct and always fill the set.
    for (std::size_t j = 0; j < kMaxFrames && chosen.size() < kMaxFrames; ++j) chosen.insert(j * (n - 1) / 15);
    return chosen;
  }
  const std::vector<std::size_t> sorted(chosen.begin(), chosen.end());
  const std::size_t m = sorted.size();
  std::set<std::size_t> spread;
  for (std::size_t k = 0; k < kMaxFrames; ++k) spread.insert(sorted[k * (m - 1) / 15]);
  return spread;
}

// 0 for anchors, 1 for evidence, 2 for the latest frame, 3 for the rest.
int keep_rank(const TotalRecallEvent& frame, bool latest) {
  switch (frame.trigger) {
    case CaptureTrigger::app_switch:
    case CaptureTrigger::window_focus:
    case CaptureTrigger::manual:
      return 0;
    case CaptureTrigger::enter_send:
    case CaptureTrigger::voice_input_paste:
    case CaptureTrigger::voice_assistant_paste:
      return 1;
    default:
      return latest ? 2 : 3;
  }
}

}  // namespace learning_input

Result<std::vector<TotalRecallEvent>> collect_segment_learning_input(const std::filesystem::path& config_dir,
                                                                     const ReadEpisodeArgs& request) {
  Result<std::vector<TotalRecallEvent>> events;
  if (!request.event_ids.empty()) {
    const std::unordered_set<std::string_view> wanted(request.event_ids.begin(), request.event_ids.end());
    events = load_total_recall_events(config_dir, 0);
    if (events) std::erase_if(*events, [&](const TotalRecallEvent& event) { return !wanted.contains(event.id); });
  } else {
    events = load_total_recall_events_between(config_dir, request.start_ms, request.end_ms, 0);
  }
  if (!events) return events;
  std::stable_sort(events->begin(), events->end(),
                   [](const auto& a, const auto& b) { return a.timestamp_ms < b.timestamp_ms; });
  return events;
}

TotalRecallLearningInputStats count_learning_input_stats(const std::vector<TotalRecallEvent>& events) {
  std::unordered_set<std::uint64_t> hashes;
  std::uint64_t without_hash = 0;
  for (const TotalRecallEvent& event : events) {
    if (event.frame_hash) {
      hashes.insert(*event.frame_hash);
    } else {
      ++without_hash;
    }
  }
  return {events.size(), without_hash + hashes.size(), events.size()};
}

std::vector<TotalRecallEvent> select_learning_frames(const std::vector<TotalRecallEvent>& events) {
  const auto frames = learning_input::distinct_frames(events);
  std::vector<TotalRecallEvent> selected;
  if (frames.size() <= learning_input::kMaxFrames) {
    for (const TotalRecallEvent* frame : frames) selected.push_back(*frame);
    return selected;
  }
  for (const std::size_t position : learning_input::chosen_positions(frames)) selected.push_back(*frames[position]);
  return selected;
}

std::vector<std::size_t> frames_by_priority(const std::vector<TotalRecallEvent>& frames) {
  std::vector<std::size_t> order(frames.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto rank = [&](std::size_t i) { return learning_input::keep_rank(frames[i], i + 1 == frames.size()); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
  return order;
}

}  // namespace orvane::total_recall::learning
