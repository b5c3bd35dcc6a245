#pragma once
// One capture of a target window: the window's own pixels, the cheap
// rejections (black, tiny, a messenger's screenshot overlay), the comparison
// with the window's last frame and the repeat checks, then the screenshot,
// the thumbnail and the event in the day's file, the episode, the front
// end's events and automatic learning. Every problem is an outcome, never an
// error. Runs inside the observer task, one capture at a time.
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "core/clock.h"
#include "core/events.h"
#include "core/result.h"
#include "input/focus_info.h"
#include "screenshot/capture_facility.h"
#include "total_recall/auto_learning/segment_state.h"
#include "total_recall/event.h"
#include "total_recall/frame_compare/frame_comparer.h"
#include "total_recall/observer/capture_skip_stats.h"
#include "total_recall/observer/recent_frames.h"

namespace orvane::total_recall {

// The observer's memories, lent to each capture.
struct CaptureTables {
  FrameComparerStore comparers;
  RecentCaptureMemory recent_captures;
  PasteFrameMemory paste_frames;
};

// What a capture reaches beyond its tables.
struct CaptureServices {
  std::function<Result<std::filesystem::path>()> config_dir;
  screenshot::CaptureFacility& facility;
  core::EventBus& events;
  const core::Clock& clock;
  LearningSegmentState& segments;
};

struct CaptureStored {
  TotalRecallEvent event;
};
struct CaptureSkipped {
  CaptureTrigger trigger;
  CaptureSkipReason reason;
  std::optional<double> diff_score;  // the skips after the comparison only
  std::optional<std::uint64_t> frame_hash;
};
struct CaptureFailed {
  CaptureTrigger trigger;
  CaptureSkipReason reason;
};
using CaptureOutcome = std::variant<CaptureStored, CaptureSkipped, CaptureFailed>;

// The minimum difference the observer asks of each trigger; none: no such test.
std::optional<double> min_diff_for(CaptureTrigger trigger);

boost::asio::awaitable<CaptureOutcome> capture_total_recall_frame(const CaptureServices& services,
                                                                 CaptureTables& tables,
                                                                 const input::FocusInfo& focus,
                                                                 CaptureTrigger trigger, std::optional<double> min_diff);

}  // namespace orvane::total_recall
