#include "screenshot/window_matching.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "log/log.h"
#include "screenshot/log_target.h"

namespace orvane::screenshot {

namespace window_matching {
namespace {

using Candidates = std::vector<const CaptureWindow*>;

std::uint64_t area(const CaptureWindow& window) {
  return static_cast<std::uint64_t>(window.width.value_or(0)) * window.height.value_or(0);
}

std::string title_of(const CaptureWindow& window) { return window.title.value_or("Unknown"); }

std::string folded(std::string_view text) { return core::unicode_lower(core::trim_white_space(text)); }

// Either contains the other (an empty text is in every text).
bool overlap(std::string_view a, std::string_view b) {
  return a.find(b) != std::string_view::npos || b.find(a) != std::string_view::npos;
}

std::string optional_debug(const std::optional<std::uint32_t>& value) {
  return value ? fmt::format("Some({})", *value) : "None";
}

Result<RgbaImage> capture_first_monitor(CaptureFacility& facility) {
  auto monitors = facility.monitors();
  if (!monitors) return fail("Failed to enumerate monitors: " + monitors.error());
  if (monitors->empty()) return fail("No monitors found");
  const MonitorInfo& first = monitors->front();
  log::debug(kLogTarget, "Using primary monitor (size: {}x{})", first.width, first.height);
  auto image = facility.capture_monitor(first);
  if (!image) return fail("Failed to capture main screen: " + image.error());
  log::debug(kLogTarget, "Full-screen screenshot size: {}x{}", image->width, image->height);
  return image;
}

struct Target {
  std::string app;    // app_name as given
  std::string title;  // window_title, empty when absent
  const input::FocusInfo& focus;

  std::string names() const { return fmt::format("app '{}' (window: '{}'", app, title); }
};

// Steps 5 (process group) for both modes; null when nothing is chosen.
const CaptureWindow* match_within_process(const Candidates& candidates, const Target& target) {
  Candidates group;
  if (target.focus.app_pid) {
    for (const CaptureWindow* window : candidates) {
      if (window->pid == target.focus.app_pid) group.push_back(window);
    }
  }
  const std::string_view wanted = core::trim_white_space(target.title);
  if (!wanted.empty()) {
    Candidates exact;
    for (const CaptureWindow* window : group) {
      if (window->title && core::trim_white_space(*window->title) == wanted) exact.push_back(window);
    }
    const CaptureWindow* chosen = pick_preferred_window(exact);
    if (!chosen) {
      const std::string wanted_folded = folded(wanted);
      Candidates similar;
      for (const CaptureWindow* window : group) {
        const std::string title = folded(window->title.value_or(""));
        if (!title.empty() && overlap(title, wanted_folded)) similar.push_back(window);
      }
      chosen = pick_preferred_window(similar);
    }
    if (chosen) {
      log::debug(kLogTarget, "Strategy 1 succeeded: title match within PID: {}", title_of(*chosen));
      return chosen;
    }
  }
  if (!group.empty()) {
    const CaptureWindow* chosen = pick_preferred_window(group);
    log::debug(kLogTarget, "Strategy 2 succeeded: main-window match within PID: {}", title_of(*chosen));
    return chosen;
  }
  return nullptr;
}

// Strategies 3 to 6 of the lenient mode.
const CaptureWindow* match_across_windows(const Candidates& candidates, const Target& target) {
  if (!target.title.empty()) {
    log::debug(kLogTarget, "Strategy 3: trying exact window-title match");
    for (const CaptureWindow* window : candidates) {
      if (window->title == target.title) {
        log::debug(kLogTarget, "Strategy 3 succeeded: exact window-title match: {}", target.title);
        return window;
      }
    }
    log::debug(kLogTarget, "Strategy 3 failed");
    log::debug(kLogTarget, "Strategy 4: trying fuzzy window-title match");
    for (const CaptureWindow* window : candidates) {
      if (overlap(window->title.value_or(""), target.title)) {
        log::debug(kLogTarget, "Strategy 4 succeeded: fuzzy window-title match: {}", title_of(*window));
        return window;
      }
    }
    log::debug(kLogTarget, "Strategy 4 failed");
  }
  const std::string app = folded(target.app);
  log::debug(kLogTarget, "Strategy 5: trying app_name() match");
  Candidates by_app;
  if (!app.empty()) {
    for (const CaptureWindow* window : candidates) {
      const std::string name = folded(window->app_name.value_or(""));
      if (!name.empty() && overlap(name, app)) by_app.push_back(window);
    }
  }
  if (const CaptureWindow* chosen = largest_window(by_app)) {
    log::debug(kLogTarget, "Strategy 5 succeeded: app_name match: {}", title_of(*chosen));
    return chosen;
  }
  log::debug(kLogTarget, "Strategy 5 failed");
  log::debug(kLogTarget, "Strategy 6: trying app-name match in window title");
  Candidates by_title;
  if (!app.empty()) {
    for (const CaptureWindow* window : candidates) {
      const std::string title = folded(window->title.value_or(""));
      if (!title.empty() && overlap(title, app)) by_title.push_back(window);
    }
  }
  if (const CaptureWindow* chosen = largest_window(by_title)) {
    const std::uint32_t width = chosen->width.value_or(0), height = chosen->height.value_or(0);
    log::debug(kLogTarget, "Strategy 6 succeeded: window-title match: {} ({}x{})", title_of(*chosen), width, height);
    if (width < 100 || height < 100) log::warn(kLogTarget, "Matched window size is unusually small (possibly not the target window)");
    return chosen;
  }
  log::debug(kLogTarget, "Strategy 6 failed");
  return nullptr;
}

// Steps 1 to 7: the chosen window, or the matching failure.
Result<CaptureWindow> choose_window(const std::vector<CaptureWindow>& listed, const Target& target, bool strict) {
  Candidates candidates;
  for (const CaptureWindow& window : listed) {
    if (is_usable_capture_window(window)) candidates.push_back(&window);
  }
  log::debug(kLogTarget, "Starting window match: target_app={}, target_window={}", target.app,
             target.focus.window_title.value_or("(none)"));
  if (candidates.empty()) return fail("No usable capture windows found for " + target.names() + ")");
  const std::optional<std::uint32_t> id = target.focus.window_id;
  if (id && strict) {
    const CaptureWindow* found = nullptr;
    for (const CaptureWindow& window : listed) {
      if (window.id == *id) {
        found = &window;
        break;
      }
    }
    if (!found) return fail(fmt::format("Strict matching window id not found for {}, window_id: {})", target.names(), *id));
    if (!is_usable_capture_window(*found)) {
      return fail(fmt::format("Strict matching window is not usable for {}, window_id: {})", target.names(), *id));
    }
    log::debug(kLogTarget, "Strict window id match succeeded: {}", *id);
    return *found;
  }
  if (id) {
    log::debug(kLogTarget, "Strategy 0: trying exact window ID match: {}", *id);
    for (const CaptureWindow* window : candidates) {
      if (window->id == *id) {
        log::debug(kLogTarget, "Strategy 0 succeeded: exact window ID match: {}", *id);
        return *window;
      }
    }
    log::debug(kLogTarget, "Strategy 0 failed");
  }
  if (const CaptureWindow* chosen = match_within_process(candidates, target)) return *chosen;
  if (strict) {
    return fail(fmt::format("No strict matching window found for {}, pid: {}, window_id: {})", target.names(),
                            optional_debug(target.focus.app_pid), optional_debug(id)));
  }
  if (const CaptureWindow* chosen = match_across_windows(candidates, target)) return *chosen;
  return fail("No matching window found for " + target.names() + ")");
}

}  // namespace
}  // namespace window_matching

bool is_usable_capture_window(const CaptureWindow& window) {
  if (!window.width || !window.height || *window.width < 81 || *window.height < 81) return false;
  return !window.minimised.value_or(false);
}

const CaptureWindow* pick_preferred_window(std::span<const CaptureWindow* const> windows) {
  const CaptureWindow* best = nullptr;
  for (const CaptureWindow* window : windows) {
    if (!best) {
      best = window;
      continue;
    }
    const bool front = window->foreground.value_or(false), best_front = best->foreground.value_or(false);
    if (front != best_front) {
      if (front) best = window;
      continue;
    }
    if (window_matching::area(*window) >= window_matching::area(*best)) best = window;
  }
  return best;
}

const CaptureWindow* largest_window(std::span<const CaptureWindow* const> windows) {
  const CaptureWindow* best = nullptr;
  for (const CaptureWindow* window : windows) {
    if (!best || window_matching::area(*window) >= window_matching::area(*best)) best = window;
  }
  return best;
}

Result<RgbaImage> capture_monitor_under_cursor(CaptureFacility& facility) {
  auto cursor = facility.cursor_position();
  if (!cursor) {
    log::debug(kLogTarget, "Unable to get cursor position; falling back to primary monitor");
    return window_matching::capture_first_monitor(facility);
  }
  log::debug(kLogTarget, "Cursor position: ({}, {})", cursor->x, cursor->y);
  auto monitor = facility.monitor_at(*cursor);
  if (!monitor) {
    log::warn(kLogTarget, "Failed to find monitor at cursor position: {}; falling back to primary monitor",
              monitor.error());
    return window_matching::capture_first_monitor(facility);
  }
  log::debug(kLogTarget, "Using monitor under cursor (size: {}x{})", monitor->width, monitor->height);
  auto image = facility.capture_monitor(*monitor);
  if (!image) return fail("Failed to capture cursor monitor: " + image.error());
  log::debug(kLogTarget, "Full-screen screenshot size: {}x{}", image->width, image->height);
  return image;
}

Result<RgbaImage> match_capture_window(CaptureFacility& facility, const input::FocusInfo& focus, bool strict) {
  using namespace window_matching;
  auto listed = facility.windows();
  if (!listed) return fail("Failed to enumerate windows: " + listed.error());
  log::debug(kLogTarget, "Found {} windows; starting match...", listed->size());
  const Target target{focus.app_name, focus.window_title.value_or(""), focus};
  auto chosen = choose_window(*listed, target, strict);
  if (!chosen) {
    if (strict) return fail(chosen.error());
    log::warn(kLogTarget, "Window match failed: {}; trying full-screen fallback", chosen.error());
    return capture_monitor_under_cursor(facility);
  }
  log::debug(kLogTarget, "Matched window: {}", title_of(*chosen));
  auto image = facility.capture_window(*chosen, strict);
  if (!image) return fail("Failed to capture window: " + image.error());
  log::debug(kLogTarget, "Raw screenshot size: {}x{}", image->width, image->height);
  return image;
}

}  // namespace orvane::screenshot
