#pragma once
// The application's command dispatcher: matches the command name against the
// command table and runs the entry's body, synchronously on the calling
// (main) thread or as a task on the runtime. Every call is answered exactly
// once, also when the body fails or its task is torn down.
#include "app/app_handle.h"
#include "platform/command_dispatcher.h"

namespace orvane::app::ipc {

class InvokeHandler final : public platform::CommandDispatcher {
 public:
  explicit InvokeHandler(AppHandle& app) : app_(app) {}

  bool runs_on_main_thread(std::string_view command) const override;
  // Unknown names answer "Command <name> not found"; entries without a body
  // "Command <name> is not available yet".
  void dispatch(platform::CommandRequest request, platform::CommandReply reply) override;

 private:
  AppHandle& app_;
};

}  // namespace orvane::app::ipc
