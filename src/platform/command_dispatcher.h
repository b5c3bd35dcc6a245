#pragma once
// What the IPC bridge needs of the application's command layer: run one
// command that a page called through invoke().
//
// A command runs as a task on the runtime's workers: a coroutine returning
// its answer (command_output.h) or the failure's message text, which the
// page's promise rejects with. `cancel` is cancelled when the calling page reloads or
// closes; a command that waits (network, sessions) races its work against it
// with until_cancelled. Work on windows or other main-thread state is
// awaited with on_main_thread (core/runtime/main_thread.h), never done by
// blocking a worker.
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/runtime/cancellation_token.h"
#include "json/value.h"
#include "platform/command_output.h"

namespace orvane::platform {

struct CommandRequest {
  std::string window_label;  // the calling window
  std::string command;       // "get_config", "plugin:window|hide", ...
  json::Value args = json::Value::object();  // camelCase keys; {} without arguments
  // A raw-body call (upload chunks): the bytes; `args` is then {}.
  std::optional<std::string> raw_body;
  std::vector<std::pair<std::string, std::string>> headers;  // the call's request headers, either form
};

using CommandTask = boost::asio::awaitable<Result<CommandOutput>>;

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // Unknown commands fail. Any worker thread.
  virtual CommandTask dispatch(CommandRequest request, core::runtime::CancellationToken cancel) = 0;
};

}  // namespace orvane::platform
