#pragma once
// Bringing the main window back: its remembered size and position, then a
// short guard that puts it back to its minimum size (the window's own, cut
// to a small screen) when a remembered or system-imposed size is smaller.
#include <boost/asio/awaitable.hpp>
#include <memory>

#include "app/app_handle.h"
#include "core/runtime/main_thread.h"

namespace orvane::app::shell {

// Restores the saved size and position (failures ignored) and starts the size guard.
void restore_main_window(AppHandle& app, const std::shared_ptr<platform::Window>& main);

// Up to 10 samples 50 ms apart; the first sample below the minimum logs a
// warning and sets the minimum size.
boost::asio::awaitable<void> main_window_size_guard(core::runtime::MainThread& main_thread,
                                                   std::shared_ptr<platform::Window> main);

// Shows, un-minimises and focuses the main window; each failure is ignored.
void bring_main_window_forward(platform::Window& main);

}  // namespace orvane::app::shell
