#include "app/shell/second_instance.h"

#include <nlohmann/json.hpp>

#include "app/log_target.h"
#include "app/shell/main_window.h"
#include "log/log.h"
#include "platform/app_identity.h"
#include "platform/window_table.h"

namespace orvane::app::shell {

std::vector<std::string> filter_auth_callback_urls(const std::vector<std::string>& args) {
  const std::string prefix = std::string(platform::kDeepLinkScheme) + "://auth/callback";
  std::vector<std::string> links;
  for (const std::string& arg : args) {
    if (arg.starts_with(prefix)) links.push_back(arg);
  }
  return links;
}

bool is_autostart_launch(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == platform::kAutostartArgument) return true;
  }
  return false;
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& args, const SilentStartReader& silent_start) {
  app.deep_links.handle_launch_args(args);
  log::info(kLogTarget, "[Single Instance] Another instance attempted to start");
  if (const auto links = filter_auth_callback_urls(args); !links.empty()) {
    log::info(kLogTarget, "[DeepLink] Forwarding {} OAuth callback URL(s) from single-instance args", links.size());
    if (auto sent = core::emit_event_json(app.events, platform::kDeepLinkEvent, nlohmann::json(links)); !sent) {
      log::warn(kLogTarget, "[DeepLink] Failed to forward OAuth callback URL: {}", sent.error());
    }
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
