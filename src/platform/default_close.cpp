#include "platform/default_close.h"

#include "log/log.h"
#include "platform/window_table.h"

namespace orvane::platform {

namespace {
constexpr std::string_view kLogTarget = "orvane_desktop_lib";
}  // namespace

void apply_default_close(WindowEvent& event, Window* window) {
  if (event.kind != WindowEventKind::close_requested || event.label != kMainWindow) return;
  event.prevent_close = true;
  // Best effort: the window stays alive whether or not hiding succeeds.
  if (window != nullptr) (void)window->hide();
  log::info(kLogTarget, "Main window hidden to tray");
}

}  // namespace orvane::platform
