#include "total_recall/observer/recent_frames.h"

#include "core/text.h"

namespace orvane::total_recall {

namespace recent_frames {

constexpr std::chrono::seconds kRecentCaptureLife{15};
constexpr std::chrono::seconds kPasteFrameLife{3};

// Older than `life`; a future instant has no age and never expires.
bool expired(FrameInstant at, FrameInstant now, std::chrono::seconds life) { return now >= at && now - at > life; }

template <class Memory, class At>
void purge(Memory& memory, FrameInstant now, std::chrono::seconds life, At at_of) {
  std::erase_if(memory, [&](const auto& entry) { return expired(at_of(entry.second), now, life); });
}

std::string app_key(const input::FocusInfo& focus) {
  return core::unicode_lower(core::trim_white_space(focus.app_bundle_id ? *focus.app_bundle_id : focus.app_name));
}

std::optional<std::string> title_key(const input::FocusInfo& focus) {
  if (!focus.window_title || core::is_blank(*focus.window_title)) return std::nullopt;
  return core::unicode_lower(core::trim_white_space(*focus.window_title));
}

// Only frames taken because a window came forward can repeat one another;
// the others follow something the user did or a change on the screen.
bool is_anchor_like(CaptureTrigger trigger) {
  return trigger == CaptureTrigger::app_switch || trigger == CaptureTrigger::window_focus ||
         trigger == CaptureTrigger::manual;
}

}  // namespace recent_frames

void record_recent_capture(RecentCaptureMemory& memory, CaptureTrigger trigger, std::string key,
                           const input::FocusInfo& focus, FrameInstant now) {
  recent_frames::purge(memory, now, recent_frames::kRecentCaptureLife,
                       [](const RecentCapture& entry) { return entry.captured_at; });
  memory.insert_or_assign(std::move(key), RecentCapture{recent_frames::app_key(focus), recent_frames::title_key(focus),
                                                        focus.window_id, now, trigger});
}

bool is_recent_duplicate_capture(RecentCaptureMemory& memory, CaptureTrigger trigger, const std::string& key,
                                 const input::FocusInfo& focus, double diff_score, FrameInstant now) {
  recent_frames::purge(memory, now, recent_frames::kRecentCaptureLife,
                       [](const RecentCapture& entry) { return entry.captured_at; });
  if (!recent_frames::is_anchor_like(trigger) || diff_score > 0.005) return false;
  const auto found = memory.find(key);
  if (found == memory.end()) return false;
  const RecentCapture& last = found->second;
  if (now < last.captured_at || now - last.captured_at > recent_frames::kRecentCaptureLife) return false;
  if (!recent_frames::is_anchor_like(last.trigger)) return false;
  if (last.app != recent_frames::app_key(focus)) return false;
  if (last.window_id && focus.window_id) return *last.window_id == *focus.window_id;
  const auto title = recent_frames::title_key(focus);
  if (!title) return !last.title;
  return last.title == title;
}

void note_paste_frame(PasteFrameMemory& memory, CaptureTrigger trigger, std::string key, std::uint64_t frame_hash,
                      FrameInstant now) {
  recent_frames::purge(memory, now, recent_frames::kPasteFrameLife, [](const PasteFrame& entry) { return entry.at; });
  if (trigger == CaptureTrigger::voice_input_paste || trigger == CaptureTrigger::voice_assistant_paste) {
    memory.insert_or_assign(std::move(key), PasteFrame{frame_hash, now});
  }
}

bool is_recent_paste_frame(const PasteFrameMemory& memory, const std::string& key, std::uint64_t frame_hash,
                           FrameInstant now) {
  const auto found = memory.find(key);
  if (found == memory.end()) return false;
  const PasteFrame& paste = found->second;
  return now >= paste.at && now - paste.at <= recent_frames::kPasteFrameLife && paste.frame_hash == frame_hash;
}

}  // namespace orvane::total_recall
