/*
 * Wraps a shared fake window system and hands each call straight to it, so windows, monitors and
 * the main thread behave as the fake defines them. Event delivery alone does more: it first offers
 * the event to the loopback server, if there is one, then passes it to the fake.
 */
#pragma once
// The fake window system with one addition: every event delivered to the
// windows also goes to the pages open in the browser, through the loopback server.
#include <memory>

#include "e2e/loopback_server.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::e2e {

class RelayWindowSystem final : public platform::WindowSystem {
 public:
  // The server is taken as a reference to the caller's pointer, so one set or cleared after
  // construction is seen by the next delivery. That pointer variable must outlive this object.
  RelayWindowSystem(std::shared_ptr<platform::fake::FakeWindowSystem> windows, LoopbackServer*& server)
      : windows_(std::move(windows)), server_(server) {}

  std::shared_ptr<platform::Window> window(std::string_view label) override { return windows_->window(label); }
  std::vector<std::string> window_labels() override { return windows_->window_labels(); }
  Result<platform::PhysicalPosition> cursor_position() override { return windows_->cursor_position(); }
  Result<std::optional<platform::Monitor>> monitor_from_point(double x, double y) override {
    return windows_->monitor_from_point(x, y);
  }
  Result<std::optional<platform::Monitor>> primary_monitor() override { return windows_->primary_monitor(); }
  Result<std::vector<platform::Monitor>> available_monitors() override { return windows_->available_monitors(); }
  Result<std::optional<platform::PhysicalRect>> focused_window_area() override { return windows_->focused_window_area(); }
  core::runtime::MainThread& main_thread() override { return windows_->main_thread(); }
  Result<void> run_on_main(std::function<void()> task) override { return windows_->run_on_main(std::move(task)); }
  void set_window_event_handler(platform::WindowEventHandler handler) override {
    windows_->set_window_event_handler(std::move(handler));
  }
  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view payload_json) override {
    // A null pointer skips the browser pages. An event without a label reaches the server with an
    // empty one, while the fake still gets the optional itself, and its result alone is returned.
    if (server_) server_->send_event(window_label.value_or(""), event_name, payload_json);
    return windows_->deliver(window_label, event_name, payload_json);
  }

 private:
  std::shared_ptr<platform::fake::FakeWindowSystem> windows_;
  // Not owned: nothing here deletes the server.
  LoopbackServer*& server_;
};

}  // namespace orvane::e2e
