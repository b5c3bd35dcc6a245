#include "app/ipc/invoke_handler.h"

#include <fmt/format.h>

#include "app/ipc/command_table.h"
#include "core/runtime/main_thread.h"

namespace orvane::app::ipc {

platform::CommandTask InvokeHandler::dispatch(platform::CommandRequest request,
                                              core::runtime::CancellationToken cancel) {
  const CommandEntry* entry = find_command(request.command);
  if (!entry) co_return fail(fmt::format("Command {} not found", request.command));

  CommandCall call(app_, std::move(request), entry->kind != CommandKind::async_no_args, std::move(cancel));
  if (entry->kind == CommandKind::sync) {
    auto body = [entry, &call] { return entry->sync(call); };
    co_return co_await core::runtime::on_main_thread(app_.windows.main_thread(), body);
  }
  co_return co_await entry->async(std::move(call));
}

}  // namespace orvane::app::ipc
