// The floor under the main window's first paint: a WebKitGTK window of the
// platform layer, shaped like the main window, that loads a static page
// (no script) of the application's asset table and shows it at once. No
// commands are served: a static page calls none.
#include <boost/asio/this_coro.hpp>

#include "core/runtime/runtime.h"
#include "platform/command_dispatcher.h"
#include "platform/embedded_asset_table.h"
#include "platform/ipc_router.h"
#include "platform_linux/gtk_window_system.h"
#include "platform/window_table.h"

#include "../no_commands.h"

using namespace orvane;

int main(int argc, char** argv) {
  const std::string_view page = argc > 1 ? argv[1] : "logo.png";
  platform::WindowSpec window = platform::window_table().front();
  window.page = page;
  core::runtime::Runtime runtime;
  bench::NoCommands application, framework;
  platform::IpcRouter router(application, framework, runtime);
  auto windows = platform::linux_desktop::GtkWindowSystem::create(platform::front_end_assets(), {});
  if (!windows) return 1;
  if (!(*windows)->create_windows({&window, 1}, router)) return 1;
  (*windows)->load_pages();
  if (!(*windows)->window(platform::kMainWindow)->show()) return 1;
  (*windows)->run();
  return 0;
}
