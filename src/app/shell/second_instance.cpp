#include "app/shell/second_instance.h"

#include <nlohmann/json.hpp>

#include "account/login_callback.h"
#include "app/log_target.h"
#include "app/shell/main_window.h"
#include "log/log.h"
#include "platform/app_identity.h"
#include "platform/window_table.h"

namespace orvane::app::shell {

bool is_autostart_launch(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == platform::kAutostartArgument) return true;
  }
  return false;
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const SilentStartReader& silent_start) {
  log::info(kLogTarget, "[Single Instance] Another instance attempted to start");
  // Login callbacks go to the page once, in one event, and are not kept
  // among the current links (they carry a token); other links keep their rule.
  if (const auto links = account::filter_auth_callback_urls(args); !links.empty()) {
    log::info(kLogTarget, "[DeepLink] Forwarding {} OAuth callback URL(s) from single-instance args", links.size());
    if (auto sent = core::emit_event_json(app.events, platform::kDeepLinkEvent, nlohmann::json(links)); !sent) {
      log::warn(kLogTarget, "[DeepLink] Failed to forward OAuth callback URL: {}", sent.error());
    }
  } else {
    app.deep_links.handle_launch_args(args);
  }
  if (is_autostart_launch(args)) {
    const std::optional<bool> silent = silent_start();
    if (!silent) {
      log::info(kLogTarget, "[Single Instance] Primary instance is still bootstrapping; keeping autostart launch hidden");
      return;
    }
    if (*silent) {
      log::info(kLogTarget, "[Single Instance] Autostart + silent_start, keeping window hidden");
      return;
    }
  }
  auto main = app.windows.window(platform::kMainWindow);
  if (!main) return;
  bring_main_window_forward(*main);
  log::info(kLogTarget, "[Single Instance] Main window focused");
}

}  // namespace orvane::app::shell
