#include "total_recall/observer/frame_capture.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <limits>
#include <string>

#include "core/runtime/blocking.h"
#include "json/read_write.h"
#include "log/log.h"
#include "screenshot/screenshot_capture.h"
#include "screenshot/window_matching.h"
#include "total_recall/capture_trigger_table.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/episodes/episode_operations.h"
#include "total_recall/event_json.h"
#include "total_recall/event_store.h"
#include "total_recall/log_target.h"
#include "total_recall/observer/capture_targets.h"
#include "total_recall/observer/frame_helpers.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall {
namespace frame_capture {

namespace fs = std::filesystem;

constexpr std::uint32_t kMinFrameSide = 120;
constexpr double kDefaultThreshold = 0.03;
constexpr screenshot::ScreenshotConfig kScreenshotConfig{1920, 0, 82};
constexpr screenshot::ScreenshotConfig kThumbnailConfig{420, 0, 76};

struct FramePaths {
  std::string screenshot;  // relative, "/" separated
  std::string thumb;
};

FramePaths frame_paths(const std::string& day, const std::string& id) {
  return {"memory/.total-recall/assets/" + day + "/" + id + ".jpg",
          "memory/.total-recall/thumbs/" + day + "/" + id + ".jpg"};
}

std::string window_text(const std::optional<std::string>& window) {
  return window ? fmt::format("Some(\"{}\")", *window) : "None";
}

boost::asio::awaitable<Result<screenshot::RgbaImage>> capture_window(screenshot::CaptureFacility& facility,
                                                                     const input::FocusInfo& focus) {
  auto job = [&facility, focus] { return screenshot::match_capture_window(facility, focus, true); };
  try {
    co_return co_await core::runtime::spawn_blocking(std::move(job));
  } catch (const std::exception& failure) {
    co_return fail(failure.what());
  }
}

// The rejections that need no comparison; none when the frame may be compared.
std::optional<CaptureSkipReason> cheap_rejection(const input::FocusInfo& focus, const screenshot::RgbaImage& frame,
                                                 CaptureTrigger trigger) {
  const std::string_view name = capture_trigger_name(trigger);
  const bool has_pixels = frame.width > 0 && frame.height > 0;
  if (has_pixels && is_mostly_black(frame).mostly_black) {
    log::debug(kLogTarget, "[TotalRecall] skipped {} capture: mostly black frame", name);
    return CaptureSkipReason::mostly_black;
  }
  if (frame.width < kMinFrameSide || frame.height < kMinFrameSide) {
    log::debug(kLogTarget, "[TotalRecall] skipped {} capture: tiny frame {}x{}", name, frame.width, frame.height);
    return CaptureSkipReason::tiny_frame;
  }
  if (looks_like_screenshot_tool_window(focus, frame, is_wechat_app(focus))) {
    log::debug(kLogTarget, "[TotalRecall] skipped {} capture: transient WeChat overlay frame {}x{}", name,
               frame.width, frame.height);
    return CaptureSkipReason::transient_overlay;
  }
  return std::nullopt;
}

// Writes both pictures and the event line; whatever fails takes the
// pictures written before it along, so no picture is left that no event names.
std::optional<CaptureSkipReason> store_frame(const fs::path& config_dir, const TotalRecallEvent& event,
                                             const std::string& screenshot, const std::string& thumbnail) {
  const fs::path screenshot_file = config_dir / event.screenshot_path;
  const fs::path thumb_file = config_dir / event.thumb_path;
  auto remove_pictures = [&] {
    std::error_code ignored;
    fs::remove(screenshot_file, ignored);
    fs::remove(thumb_file, ignored);
  };
  if (write_file_creating_dirs(screenshot_file, screenshot) || write_file_creating_dirs(thumb_file, thumbnail)) {
    log::warn(kLogTarget, "[TotalRecall] failed to write screenshot files");
    remove_pictures();
    return CaptureSkipReason::write_failed;
  }
  if (auto appended = append_total_recall_event(config_dir, event); !appended) {
    log::warn(kLogTarget, "[TotalRecall] failed to append timeline event: {}", appended.error());
    remove_pictures();
    return CaptureSkipReason::timeline_failed;
  }
  return std::nullopt;
}

// The episode, then the front end's events; an episode failure still leaves the frame stored.
void announce_stored(core::EventBus& events, const fs::path& config_dir, const TotalRecallEvent& event) {
  if (auto update = record_event_in_episode(config_dir, event); update) {
    const EpisodeUpdatePayload payload = episode_event_payload(std::move(*update));
    (void)events.emit(std::nullopt, "total-recall-episode-updated",
                      [&]() -> Result<std::string> { return json::write_compact(payload); });
  } else {
    log::warn(kLogTarget, "[TotalRecall] failed to record episode event: {}", update.error());
  }
}

}  // namespace frame_capture

std::optional<double> min_diff_for(CaptureTrigger trigger) {
  switch (trigger) {
    case CaptureTrigger::click:
    case CaptureTrigger::typing_pause:
    case CaptureTrigger::scroll_stop:
      return 0.015;
    case CaptureTrigger::enter_send:
      return 0.001;
    case CaptureTrigger::visual_change:
    case CaptureTrigger::idle:
      return 0.03;
    default:
      return std::nullopt;
  }
}

boost::asio::awaitable<CaptureOutcome> capture_total_recall_frame(const CaptureServices& services,
                                                                 CaptureTables& tables,
                                                                 const input::FocusInfo& focus,
                                                                 CaptureTrigger trigger, std::optional<double> min_diff) {
  namespace fc = frame_capture;
  const std::string_view name = capture_trigger_name(trigger);
  auto config_dir = services.config_dir();
  if (!config_dir) {
    log::warn(kLogTarget, "[TotalRecall] failed to resolve config dir: {}", config_dir.error());
    co_return CaptureFailed{trigger, CaptureSkipReason::config_dir_failed};
  }
  auto frame = co_await fc::capture_window(services.facility, focus);
  if (!frame) {
    log::warn(kLogTarget, "[TotalRecall] skipped {} capture: strict window screenshot failed: {}", name,
              frame.error());
    co_return CaptureFailed{trigger, CaptureSkipReason::screenshot_failed};
  }
  if (auto rejected = fc::cheap_rejection(focus, *frame, trigger)) {
    co_return CaptureSkipped{trigger, *rejected, std::nullopt, std::nullopt};
  }

  const std::string key = conversation_key(focus);
  const FrameComparison comparison =
      compare_window_frame(tables.comparers, key, *frame, min_diff.value_or(fc::kDefaultThreshold));
  const auto now = services.clock.now_monotonic();
  auto skipped = [&](CaptureSkipReason reason, std::string_view note) {
    log::debug(kLogTarget, "[TotalRecall] skipped {} capture reason={}{} diff={:.4f}", name,
               capture_skip_reason_text(reason), note, comparison.diff_score);
    return CaptureSkipped{trigger, reason, comparison.diff_score, comparison.frame_hash};
  };
  if (is_recent_duplicate_capture(tables.recent_captures, trigger, key, focus, comparison.diff_score, now)) {
    co_return skipped(CaptureSkipReason::low_diff, " consecutive_anchor=true");
  }
  if (min_diff && !comparison.changed) {
    const bool identical = comparison.diff_score <= std::numeric_limits<double>::epsilon();
    co_return skipped(identical ? CaptureSkipReason::duplicate_frame : CaptureSkipReason::low_diff, "");
  }
  if (trigger == CaptureTrigger::enter_send &&
      is_recent_paste_frame(tables.paste_frames, key, comparison.frame_hash, now)) {
    co_return skipped(CaptureSkipReason::duplicate_frame, " recent_post_paste=true");
  }

  const std::int64_t timestamp_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(services.clock.now_utc().time_since_epoch()).count();
  TotalRecallEvent event;
  event.id = new_event_id(timestamp_ms);
  event.timestamp_ms = timestamp_ms;
  const fc::FramePaths paths = fc::frame_paths(total_recall_day_key(timestamp_ms), event.id);

  event.width = frame->width;
  event.height = frame->height;
  auto screenshot = co_await screenshot::encode_screenshot_jpeg(*frame, fc::kScreenshotConfig);
  if (!screenshot) {
    log::warn(kLogTarget, "[TotalRecall] failed to encode screenshot: {}", screenshot.error());
    co_return CaptureFailed{trigger, CaptureSkipReason::encode_failed};
  }
  auto thumbnail = co_await screenshot::encode_screenshot_jpeg(std::move(*frame), fc::kThumbnailConfig);
  if (!thumbnail) {
    log::warn(kLogTarget, "[TotalRecall] failed to encode thumbnail: {}", thumbnail.error());
    co_return CaptureFailed{trigger, CaptureSkipReason::encode_failed};
  }

  event.trigger = trigger;
  event.app = focus.app_name;
  event.window = focus.window_title;
  event.conversation_key = key;
  event.screenshot_path = paths.screenshot;
  event.thumb_path = paths.thumb;
  event.file_size = screenshot->size();
  event.diff_score = comparison.diff_score;
  event.frame_hash = comparison.frame_hash;
  event.capture_role = std::string(capture_trigger_facts(trigger).capture_role);
  event.draft_related = capture_trigger_facts(trigger).draft_related;

  const std::filesystem::path dir = *config_dir;
  auto store = [&] { return fc::store_frame(dir, event, *screenshot, *thumbnail); };
  auto failure = co_await core::runtime::spawn_blocking(std::move(store));
  if (failure) co_return CaptureFailed{trigger, *failure};

  auto announce = [&] { fc::announce_stored(services.events, dir, event); };
  co_await core::runtime::spawn_blocking(std::move(announce));
  note_paste_frame(tables.paste_frames, trigger, key, comparison.frame_hash, now);
  record_recent_capture(tables.recent_captures, trigger, key, focus, now);
  (void)services.events.emit(std::nullopt, "total-recall-event-added",
                             [&]() -> Result<std::string> { return json::write_compact(event); });
  auto emit_stats = [&] { emit_total_recall_updated(services.events, dir); };
  co_await core::runtime::spawn_blocking(std::move(emit_stats));
  // A title can name a private conversation: the shared log level names the application only.
  log::info(kLogTarget, "[TotalRecall] stored {} screenshot app={}", name, event.app);
  log::debug(kLogTarget, "[TotalRecall] stored {} screenshot window={}", name, fc::window_text(event.window));
  services.segments.observe_event(event);
  co_return CaptureStored{std::move(event)};
}

}  // namespace orvane::total_recall
