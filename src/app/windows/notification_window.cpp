#include "app/windows/notification_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>

#include "app/log_target.h"
#include "app/windows/overlay_window.h"
#include "app/windows/placement.h"
#include "core/runtime/blocking.h"
#include "core/runtime/main_thread.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::app::windows {

namespace {

struct NotificationKind {
  std::string_view kind;
  NotificationEvent event;
  double height;
  bool detail_private = false;  // the detail names what the user is asked about: kept out of the log
  // A card the user answers: it stands clear of the window the user works
  // in, and takes the keyboard while it shows once the user is not typing.
  bool asks = false;
};

constexpr double kCardWidth = 420;
constexpr double kUnknownKindHeight = 200;
// The heights a card may ask for to fit what it shows.
constexpr double kMinCardHeight = 120;
constexpr double kMaxCardHeight = 720;
// A card that asks takes the keyboard only after this long without a key press or pointer move.
constexpr std::chrono::milliseconds kTypingPause{1000};
// The most characters passed on at once: what a user types while the focus goes back.
constexpr std::size_t kMaxPassedChars = 32;
// How long a passed key waits for the window manager to move the focus back.
constexpr std::chrono::milliseconds kFocusBackPoll{10};
constexpr int kFocusBackPolls = 50;
// Logical pixels kept between a card that asks and the window the user works in.
constexpr double kClearOfFocusGap = 8;

constexpr std::array<NotificationKind, 15> kKinds = {{
    {"ended", {"show-ended-notification", false}, 160},
    {"warning", {"show-warning-notification", false}, 160},
    {"task-busy", {"show-task-busy", false}, 136},
    {"asr-error", {"show-asr-error-notification", true}, 200},
    {"llm-error", {"show-llm-error-notification", true}, 200},
    {"device-error", {"show-device-error-notification", false}, 200},
    {"agent-notify", {"show-agent-notify-notification", true}, 200},
    {"microphone-error", {"show-microphone-error-notification", true}, 200},
    {"asr-not-configured", {"show-asr-not-configured-notification", false}, 310},
    {"llm-not-configured", {"show-llm-not-configured-notification", false}, 310},
    {"agent-notify-error", {"show-agent-notify-error-notification", true}, 200},
    {"permission-required", {"show-permission-required-notification", false}, 200},
    {"agent-notify-warning", {"show-agent-notify-warning-notification", true}, 200},
    {"microphone-permission-required", {"show-microphone-permission-required-notification", false}, 200},
    // The card then sizes the window to what it shows (fit_notification).
    {"agent-approval", {"show-agent-approval-notification", true}, 200, true, true},
}};

const NotificationKind* find_kind(std::string_view kind) {
  for (const auto& entry : kKinds) {
    if (entry.kind == kind) return &entry;
  }
  return nullptr;
}

// Rust's Option debug form: None, or Some("text") with the text quoted.
std::string optional_debug(const std::optional<std::string>& detail) {
  return detail ? "Some(" + core::debug_quoted(*detail) + ")" : "None";
}

}  // namespace

NotificationEvent notification_event_for_kind(std::string_view kind) {
  const NotificationKind* entry = find_kind(kind);
  return entry ? entry->event : find_kind("warning")->event;
}

platform::LogicalSize notification_size_for_kind(std::string_view kind) {
  const NotificationKind* entry = find_kind(kind);
  return {kCardWidth, entry ? entry->height : kUnknownKindHeight};
}

platform::PhysicalPosition notification_position(platform::PhysicalPosition overlay_position,
                                                 const platform::Monitor& monitor, platform::LogicalSize size,
                                                 bool* parked) {
  const double s = monitor.scale_factor;
  double ox = overlay_position.x;
  double oy = overlay_position.y;
  // Parked off-screen, or wherever a window manager moved the parked window
  // to (it may pull it partly back onto the screen): anywhere not wholly on
  // the monitor counts as parked.
  const double overlay_right = ox + kOverlaySize.width * s;
  const double overlay_bottom = oy + kOverlaySize.height * s;
  const auto& bounds = monitor.bounds;
  const bool offscreen = !bounds.contains(ox, oy) ||
                         overlay_right > bounds.position.x + static_cast<double>(bounds.size.width) ||
                         overlay_bottom > bounds.position.y + static_cast<double>(bounds.size.height);
  if (offscreen) {
    const auto& work = monitor.work_area;
    ox = work.position.x + (static_cast<double>(work.size.width) - kOverlaySize.width * s) * 0.5;
    oy = work.position.y + static_cast<double>(work.size.height) - kOverlaySize.height * s;
  }
  if (parked) *parked = offscreen;
  // Centred on the overlay; its bottom edge one logical pixel above the overlay's top.
  const double x = ox + kOverlaySize.width * s * 0.5 - (size.width * s) * 0.5;
  const double y = oy + 15 * s - size.height * s - 16 * s;
  return {to_physical_coordinate(x), to_physical_coordinate(y)};
}

namespace notification_placement {

int64_t overlap(platform::PhysicalPosition at, platform::PhysicalSize card, const platform::PhysicalRect& other) {
  const int64_t left = std::max<int64_t>(at.x, other.position.x);
  const int64_t right = std::min<int64_t>(int64_t{at.x} + card.width, int64_t{other.position.x} + other.size.width);
  const int64_t top = std::max<int64_t>(at.y, other.position.y);
  const int64_t bottom = std::min<int64_t>(int64_t{at.y} + card.height, int64_t{other.position.y} + other.size.height);
  return std::max<int64_t>(0, right - left) * std::max<int64_t>(0, bottom - top);
}

// `at` moved as little as needs be to stand whole in `work` (its top-left corner when it is too big).
platform::PhysicalPosition within(platform::PhysicalPosition at, platform::PhysicalSize card, const platform::PhysicalRect& work) {
  const auto fit = [](int64_t value, int64_t start, int64_t length, int64_t size) {
    return static_cast<int32_t>(std::max(start, std::min(value, start + length - size)));
  };
  return {fit(at.x, work.position.x, work.size.width, card.width), fit(at.y, work.position.y, work.size.height, card.height)};
}

}  // namespace notification_placement

platform::PhysicalPosition notification_position_clear_of(platform::PhysicalPosition preferred, platform::PhysicalSize card,
                                                          const platform::PhysicalRect& work,
                                                          const std::optional<platform::PhysicalRect>& focused,
                                                          int32_t gap) {
  using namespace notification_placement;
  const platform::PhysicalPosition first = within(preferred, card, work);
  if (!focused || overlap(first, card, *focused) == 0) return first;
  const platform::PhysicalRect& f = *focused;
  const int32_t w = static_cast<int32_t>(card.width);
  const int32_t h = static_cast<int32_t>(card.height);
  const int32_t f_right = f.position.x + static_cast<int32_t>(f.size.width);
  const int32_t f_bottom = f.position.y + static_cast<int32_t>(f.size.height);
  const int32_t work_right = work.position.x + static_cast<int32_t>(work.size.width);
  const int32_t work_bottom = work.position.y + static_cast<int32_t>(work.size.height);
  const platform::PhysicalPosition candidates[] = {
      {f_right + gap, first.y},          // beside it, right
      {f.position.x - gap - w, first.y},  // left
      {first.x, f.position.y - gap - h},  // above
      {first.x, f_bottom + gap},          // below
      {work_right - w, work_bottom - h},  // the work area's corners
      {work.position.x, work_bottom - h},
      {work_right - w, work.position.y},
      {work.position.x, work.position.y},
  };
  platform::PhysicalPosition best = first;
  int64_t least = overlap(first, card, f);
  for (const auto& candidate : candidates) {
    const platform::PhysicalPosition placed = within(candidate, card, work);
    // On a tie the higher spot: a window's top holds its title and tool bars,
    // its lower part where the user types (a chat's composer and its cards).
    const int64_t covered = overlap(placed, card, f);
    if (covered < least || (covered == least && covered > 0 && placed.y < best.y)) {
      best = placed;
      least = covered;
    }
  }
  return best;
}

namespace {

// Sizes the card and puts it above the overlay, or for a card that asks,
// where it stands clear of the window the user works in; main thread.
Result<std::shared_ptr<platform::Window>> place_notification(platform::WindowSystem& windows,
                                                             platform::LogicalSize size, bool clear_of_focus) {
  auto overlay = windows.window(platform::kOverlayWindow);
  if (!overlay) return fail("Overlay window not found");
  const auto overlay_position = overlay->outer_position();
  if (!overlay_position) return fail("Failed to get overlay position: " + overlay_position.error());
  const auto monitor = overlay->current_monitor();
  if (!monitor) return fail("Failed to get monitor: " + monitor.error());
  if (!*monitor) return fail("No monitor found");
  auto card = windows.window(platform::kNotificationWindow);
  if (!card) return fail("Notification window not found");

  if (auto sized = card->set_size(size); !sized) return fail("Failed to set notification size: " + sized.error());
  bool parked = false;
  platform::PhysicalPosition position = notification_position(*overlay_position, **monitor, size, &parked);
  if (parked) log::warn(kLogTarget, "[Notification] Overlay is off-screen, computing from work_area");
  const double s = (*monitor)->scale_factor;
  const platform::PhysicalSize physical{static_cast<uint32_t>(to_physical_coordinate(size.width * s)),
                                        static_cast<uint32_t>(to_physical_coordinate(size.height * s))};
  if (clear_of_focus) {
    // The card itself may have the keyboard (it is fitted again): it keeps the place it was given.
    std::optional<platform::PhysicalRect> focused;
    if (card->is_focused().value_or(false)) {
      if (auto at = card->outer_position()) position = *at;
    } else if (auto area = windows.focused_window_area()) {
      focused = *area;
    } else {
      log::warn(kLogTarget, "[Notification] The focused window's place is not known: {}", area.error());
    }
    position = notification_position_clear_of(position, physical, (*monitor)->work_area, focused,
                                              to_physical_coordinate(kClearOfFocusGap * s));
  }
  log::info(kLogTarget, "[Notification] Calculated position: x={}, y={}, size={}x{}, scale_factor={}", position.x,
            position.y, physical.width, physical.height, s);
  if (auto moved = card->set_position(position); !moved) {
    return fail("Failed to set notification position: " + moved.error());
  }
  return card;
}

}  // namespace

boost::asio::awaitable<Result<void>> fit_notification(platform::WindowSystem& windows, double height) {
  auto fit = [&windows, height]() -> Result<void> {
    // Never past the work area above the overlay, nor smaller than the smallest card.
    double limit = kMaxCardHeight;
    if (auto overlay = windows.window(platform::kOverlayWindow)) {
      if (auto monitor = overlay->current_monitor(); monitor && *monitor) {
        limit = std::min(limit, static_cast<double>((*monitor)->work_area.size.height) / (*monitor)->scale_factor -
                                    kOverlaySize.height - 16);
      }
    }
    const double wanted = std::isfinite(height) ? height : kMinCardHeight;
    const double fitted = std::clamp(wanted, kMinCardHeight, std::max(kMinCardHeight, limit));
    auto card = place_notification(windows, {kCardWidth, std::ceil(fitted)}, /*clear_of_focus=*/true);
    if (!card) return fail(card.error());
    return {};
  };
  co_return co_await core::runtime::on_main_thread(windows.main_thread(), fit);
}

boost::asio::awaitable<Result<void>> present_notification(platform::WindowSystem& windows, core::EventBus& events,
                                                          std::string kind, std::optional<std::string> detail) {
  const NotificationKind* entry = find_kind(kind);
  const bool private_detail = entry != nullptr && entry->detail_private;
  log::info(kLogTarget, "[Notification] Showing notification: {}, device: {}", kind,
            private_detail ? std::string(detail ? "Some(<withheld>)" : "None") : optional_debug(detail));
  // Window geometry is read and changed on the main thread.
  const bool asks = entry != nullptr && entry->asks;
  auto place_and_show = [&windows, &kind, asks]() -> Result<void> {
    auto card = place_notification(windows, notification_size_for_kind(kind), asks);
    if (!card) return fail(card.error());
    if (auto shown = (*card)->show(); !shown) return fail("Failed to show notification: " + shown.error());
    (void)raise_window_topmost(**card);
    if (asks) {
      if (auto focused = (*card)->take_focus_until_hidden(kTypingPause); !focused)
        log::warn(kLogTarget, "[Notification] The card could not take the focus: {}", focused.error());
    }
    log::info(kLogTarget, "[Notification] Window shown successfully");
    return {};
  };
  if (auto shown = co_await core::runtime::on_main_thread(windows.main_thread(), place_and_show); !shown) {
    co_return shown;
  }

  co_await core::runtime::sleep(std::chrono::milliseconds(50));  // lets the page take its place first
  const NotificationEvent event = notification_event_for_kind(kind);
  if (event.carries_detail) {
    (void)core::emit_event_to_window(events, platform::kNotificationWindow, event.name, detail.value_or(""));
  } else {
    (void)events.emit(std::string(platform::kNotificationWindow), event.name,
                      [] { return Result<std::string>("null"); });
  }
  log::info(kLogTarget, "[Notification] Sent {} event", event.name);
  co_return Result<void>{};
}

boost::asio::awaitable<Result<void>> pass_key_on(platform::WindowSystem& windows, std::string text,
                                                 std::function<Result<void>(std::string_view)> type) {
  if (!core::checked_utf8(text)) co_return fail("The text to pass on is not UTF-8");
  const std::u32string chars = core::decode_chars(text);
  const bool plain = std::none_of(chars.begin(), chars.end(), [](char32_t c) { return c < 0x20 || c == 0x7F; });
  if (chars.empty() || chars.size() > kMaxPassedChars || !plain) co_return fail("Only a few plain characters are passed on");
  auto card = windows.window(platform::kNotificationWindow);
  if (!card) co_return fail("Notification window not found");
  auto hand_back = [&card] { return card->hand_focus_back(kTypingPause); };
  auto handed = co_await core::runtime::on_main_thread(windows.main_thread(), hand_back);
  if (!handed) co_return fail("The card could not give the keyboard back: " + handed.error());
  if (!*handed) co_return fail("The card has not had the keyboard: nothing to pass on");
  // The window manager moves the focus in its own time; the text waits for it, briefly.
  auto card_focused = [&card] { return card->is_focused(); };
  for (int polls = 0;; ++polls) {
    auto focused = co_await core::runtime::on_main_thread(windows.main_thread(), card_focused);
    if (!focused) co_return fail(focused.error());
    if (!*focused) break;
    if (polls == kFocusBackPolls) co_return fail("The card kept the keyboard: the text was not passed on");
    co_await core::runtime::sleep(kFocusBackPoll);
  }
  auto type_text = [&type, &text] { return type(text); };
  auto typed = co_await core::runtime::spawn_blocking(type_text);
  if (typed) log::info(kLogTarget, "[Notification] Passed {} typed characters on", chars.size());
  co_return typed;
}

Result<void> hide_notification(platform::WindowSystem& windows) {
  auto card = windows.window(platform::kNotificationWindow);
  if (!card) return fail("Notification window not found");
  if (auto hidden = card->hide(); !hidden) return fail("Failed to hide notification: " + hidden.error());
  return {};
}

}  // namespace orvane::app::windows
