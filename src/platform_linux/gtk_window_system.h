#pragma once
// The desktop window layer on GTK 3 + WebKitGTK 4.1 (X11). Create it on the
// thread that will run the event loop (the main thread), which must not block
// while it serves the loop (core/runtime/thread_rules.h); the windows' pages
// are served from the embedded asset table on the "orvane" scheme and talk
// to the native side through the bridge script and an IpcRouter.
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/result.h"
#include "platform/embedded_asset_table.h"
#include "platform/ipc_router.h"
#include "platform/window_system.h"
#include "platform/window_table.h"

namespace orvane::platform::linux_desktop {

// The web views' own scheme for the embedded pages ("orvane-app://localhost/index.html").
inline constexpr std::string_view kAppScheme = "orvane-app";

struct GtkWindowSystemOptions {
  // Where links that would leave the application's pages go (the opener).
  std::function<void(const std::string& url)> open_external;
  // Tests: frames may also load http pages of 127.0.0.1 (a loopback stand-in
  // of a remote page); otherwise a frame loads only https pages.
  bool allow_loopback_http_frames = false;
};

class GtkWindowSystem final : public WindowSystem {
 public:
  // Opening the display waits for the first window: until then the system
  // has no windows, delivers events to nobody and answers screen queries
  // with an error.
  static Result<std::unique_ptr<GtkWindowSystem>> create(const EmbeddedAssetTable& assets,
                                                         GtkWindowSystemOptions options);
  ~GtkWindowSystem() override;

  // Opens the X display (DISPLAY; XWayland under Wayland), loads the web
  // view library and registers the application's scheme, once; fails when
  // there is no X display. Main thread.
  Result<void> open_display();
  // Opens the display when not done yet, then creates every window of
  // `specs`, hidden, with its web view but not yet its page. `router` must
  // outlive this object. Main thread.
  Result<void> create_windows(std::span<const WindowSpec> specs, IpcRouter& router);
  // Loads every window's page: the first created window's alone (when the
  // window is shown, once it has drawn its first frame, at most a quarter of
  // a second later), the others a second after it has finished loading (or
  // once it is closed), in creation order, so that its first frames have the
  // machine. Starting the pages' web processes is what makes windows slow to
  // open (seconds on a busy machine), so the application does it once the
  // native side is ready. Main thread.
  // `on_first_page_up` runs once, on the main thread, when the first page is
  // up: once its window has drawn a frame after the page loaded (at the next
  // idle moment), before any page's first message is handled, when its window
  // is closed, or a second after its load began, whichever comes first; for a
  // hidden window, before its page starts loading. Work that would compete
  // with the page for the main thread while it starts waits for it.
  void load_pages(std::function<void()> on_first_page_up = {});

  // Runs the event loop until quit(). Main thread. Once it returns, the main
  // thread serves no more jobs: those still queued are dropped and later ones
  // refused, so no thread or task waits for a loop that has ended (the
  // shutdown that follows waits for those threads and tasks).
  void run();
  void quit();
  // Runs the event loop until `done` holds or `timeout` passes; true when it held. Main thread.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Runs `script` in the loaded page of window `label` and serves the event
  // loop until its value comes back as JSON text ("null" for undefined), or
  // fails with the page's exception or after `timeout`. Lets a test read and
  // drive a page as its user would see it. Main thread.
  Result<std::string> evaluate_script(std::string_view label, const std::string& script,
                                      std::chrono::milliseconds timeout);

  std::shared_ptr<Window> window(std::string_view label) override;
  std::vector<std::string> window_labels() override;
  Result<PhysicalPosition> cursor_position() override;
  Result<std::optional<Monitor>> monitor_from_point(double x, double y) override;
  Result<std::optional<PhysicalRect>> focused_window_area() override;

  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  core::runtime::MainThread& main_thread() override;
  Result<void> run_on_main(std::function<void()> task) override;
  void set_window_event_handler(WindowEventHandler handler) override;
  // Only to the windows whose page listens for the event; a stream's events
  // at most once a frame per window, each in place of the one still waiting.
  Result<void> deliver(const std::optional<std::string>& window_label, std::string_view event_name,
                       std::string_view payload_json) override;
  Result<void> deliver_replacing(const std::optional<std::string>& window_label, std::string_view event_name,
                                 std::string_view stream, std::string_view grows, core::LazyPayload payload) override;

  struct Impl;

 private:
  explicit GtkWindowSystem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::platform::linux_desktop
