#pragma once
// The framework's own commands that pages call as "plugin:<name>|<command>":
// events between windows, window requests, application identity, opener,
// shell open, autostart and process control. The access table has already
// allowed the call when it gets here.
#include <functional>
#include <string_view>

#include "platform/autostart.h"
#include "platform/command_dispatcher.h"
#include "platform/opener.h"
#include "platform/window_system.h"

namespace orvane::platform {

struct FrameworkServices {
  WindowSystem& windows;
  Opener& opener;
  Autostart& autostart;
  // Restarts the application once this process has shut down; fails, and
  // changes nothing, when it could not be started again.
  std::function<Result<void>()> restart;
  std::function<void(int code)> exit;
};

class FrameworkCommands final : public CommandDispatcher {
 public:
  explicit FrameworkCommands(FrameworkServices services) : services_(std::move(services)) {}

  // Window requests are carried out on the main thread.
  CommandTask dispatch(CommandRequest request, core::runtime::CancellationToken cancel) override;

 private:
  Result<nlohmann::json> run(const CommandRequest& request);
  Result<nlohmann::json> window_command(std::string_view command, const CommandRequest& request);

  FrameworkServices services_;
};

}  // namespace orvane::platform
