#include "app/shell/main_window.h"

#include <chrono>

#include "app/log_target.h"
#include "core/runtime/main_thread.h"
#include "core/runtime/time.h"
#include "log/log.h"
#include "platform/window_state.h"
#include "platform/window_table.h"

namespace orvane::app::shell {

void restore_main_window(AppHandle& app, const std::shared_ptr<platform::Window>& main) {
  const platform::WindowStates states = platform::load_window_states(app.window_state_file);
  if (auto saved = states.find(platform::kMainWindow); saved != states.end()) {
    (void)platform::restore_size_and_position(*main, saved->second);
  }
  app.runtime.spawn(main_window_size_guard(app.windows.main_thread(), main));
}

boost::asio::awaitable<void> main_window_size_guard(core::runtime::MainThread& main_thread,
                                                   std::shared_ptr<platform::Window> main) {
  // One sample, on the main thread: true once the window was found too small and reset.
  // The minimum is the window's own, which a small screen's work area cuts:
  // the table's would put the window's edges off that screen.
  auto check = [&main](int sample) {
    const auto minimum = main->min_size();
    const auto size = main->inner_size();
    if (!minimum || !*minimum || !size) return false;
    const auto scale = main->scale_factor();
    const double s = scale ? *scale : 1.0;
    const double width = size->width / s;
    const double height = size->height / s;
    if (width >= (*minimum)->width && height >= (*minimum)->height) return false;
    log::warn(kLogTarget, "[Window] Sample {} {}x{} ({}x{}) below minimum, resetting", sample, size->width,
              size->height, width, height);
    (void)main->set_size(**minimum);
    return true;
  };
  for (int sample = 1; sample <= 10; ++sample) {
    co_await core::runtime::sleep(std::chrono::milliseconds(50));
    auto check_sample = [&check, sample] { return check(sample); };
    if (co_await core::runtime::on_main_thread(main_thread, check_sample)) co_return;
  }
}

void bring_main_window_forward(platform::Window& main) {
  (void)main.show();
  (void)main.unminimize();
  (void)main.set_focus();
}

}  // namespace orvane::app::shell
