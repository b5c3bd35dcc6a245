#pragma once
// The notification card: a keep-above window placed just above the recording
// overlay, sized for the kind of notification. The native side only places
// and shows it; the page renders the card for the kind's event, which goes to
// the window "notification" alone.
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/events.h"
#include "core/result.h"
#include "platform/window_system.h"

namespace orvane::app::windows {

struct NotificationEvent {
  std::string_view name;
  bool carries_detail = false;  // the detail text is the payload (empty text when absent)
};

// Unrecognised kinds are treated as "warning" (but sized 420 x 200).
NotificationEvent notification_event_for_kind(std::string_view kind);
platform::LogicalSize notification_size_for_kind(std::string_view kind);

// The card's top-left corner for an overlay at `overlay_position` on
// `monitor`. An overlay parked off-screen counts as placed where it would go
// on that monitor (`*parked` tells the caller so).
platform::PhysicalPosition notification_position(platform::PhysicalPosition overlay_position,
                                                 const platform::Monitor& monitor, platform::LogicalSize size,
                                                 bool* parked = nullptr);

// Where a card that asks the user goes: `preferred`, moved whole into the
// `work` area, unless it would stand over `focused` (the window the user
// works in); then the spot beside that window, or else in a corner of the
// work area, that covers least of it (the highest such spot on a tie). All
// in physical pixels; `gap`: the space kept from the focused window.
platform::PhysicalPosition notification_position_clear_of(platform::PhysicalPosition preferred, platform::PhysicalSize card,
                                                          const platform::PhysicalRect& work,
                                                          const std::optional<platform::PhysicalRect>& focused,
                                                          int32_t gap);

// Sizes, places and shows the card, waits 50 ms for the page, then emits the
// kind's event to the window "notification". Runs as a task on the runtime.
boost::asio::awaitable<Result<void>> present_notification(platform::WindowSystem& windows, core::EventBus& events,
                                                          std::string kind, std::optional<std::string> detail);

// A card that fits the window to what it shows: the window `height` logical
// pixels tall (within the screen's work area), placed above the overlay
// again, clear of the window the user works in.
boost::asio::awaitable<Result<void>> fit_notification(platform::WindowSystem& windows, double height);

// Text the user typed into the card that asks, which takes the keyboard only
// while they pause: the card gives the keyboard back to the window they were
// in and, once that window has it, `type` types the text there. Only plain
// characters (no control ones, at most a few), and only while the card has
// taken the keyboard since it was shown; else nothing is typed.
boost::asio::awaitable<Result<void>> pass_key_on(platform::WindowSystem& windows, std::string text,
                                                 std::function<Result<void>(std::string_view)> type);

// Hides the card (it is reused for the next one).
Result<void> hide_notification(platform::WindowSystem& windows);

}  // namespace orvane::app::windows
