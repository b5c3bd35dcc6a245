#pragma once
// The observer's two short memories of frames, keyed by conversation key:
// recent captures (15 s), to drop an anchor frame that repeats the last one
// of its window, and paste frames (3 s), to recognise the Enter that sends
// what was just pasted. Owned by the observer task; no lock. Entries expire
// when a later call purges them; one dated in the future stays.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "input/focus_info.h"
#include "total_recall/capture_trigger.h"

namespace orvane::total_recall {

using FrameInstant = std::chrono::steady_clock::time_point;

struct RecentCapture {
  std::string app;                   // the app key, trimmed and lower-cased
  std::optional<std::string> title;  // trimmed and lower-cased; none when blank
  std::optional<std::uint32_t> window_id;
  FrameInstant captured_at;
  CaptureTrigger trigger;
};
using RecentCaptureMemory = std::unordered_map<std::string, RecentCapture>;

struct PasteFrame {
  std::uint64_t frame_hash;
  FrameInstant at;
};
using PasteFrameMemory = std::unordered_map<std::string, PasteFrame>;

void record_recent_capture(RecentCaptureMemory& memory, CaptureTrigger trigger, std::string key,
                           const input::FocusInfo& focus, FrameInstant now);

// An anchor-like trigger (app switch, window focus, manual) scoring at most
// 0.005 on the window last captured by another anchor-like trigger within
// 15 s: same app, and the same window id, or else the same title.
bool is_recent_duplicate_capture(RecentCaptureMemory& memory, CaptureTrigger trigger, const std::string& key,
                                 const input::FocusInfo& focus, double diff_score, FrameInstant now);

// Remembers the frame of a voice paste (other triggers only purge).
void note_paste_frame(PasteFrameMemory& memory, CaptureTrigger trigger, std::string key, std::uint64_t frame_hash,
                      FrameInstant now);

// The window's paste frame of at most 3 s ago has this hash.
bool is_recent_paste_frame(const PasteFrameMemory& memory, const std::string& key, std::uint64_t frame_hash,
                           FrameInstant now);

}  // namespace orvane::total_recall
