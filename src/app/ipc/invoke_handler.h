#pragma once
// The application's command dispatcher: matches the command name against the
// command table and runs the entry's body, a sync body on the main thread
// (awaited, without blocking the worker) and an async one in the call's task.
#include "app/app_handle.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

class InvokeHandler final : public platform::CommandDispatcher {
 public:
  explicit InvokeHandler(AppHandle& app) : app_(app) {}

  // Unknown names answer "Command <name> not found".
  platform::CommandTask dispatch(platform::CommandRequest request, core::runtime::CancellationToken cancel) override;

 private:
  AppHandle& app_;
};

}  // namespace orvane::app::ipc
