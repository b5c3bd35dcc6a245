#pragma once
// What the IPC bridge needs of the application's command layer: run one
// command that a page called through invoke(), and say which commands must
// run on the main thread.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace orvane::platform {

struct CommandRequest {
  std::string window_label;  // the calling window
  std::string command;       // "get_config", "plugin:window|hide", ...
  nlohmann::json args = nlohmann::json::object();  // camelCase keys; {} without arguments
  // A raw-body call (upload chunks): the bytes and the request headers; `args` is then {}.
  std::optional<std::string> raw_body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The command's JSON result, or its failure as the message text the page sees.
// May be called once, from any thread.
using CommandReply = std::function<void(Result<nlohmann::json> result)>;

class CommandDispatcher {
 public:
  virtual ~CommandDispatcher() = default;
  // Commands that touch windows or other main-thread state directly.
  virtual bool runs_on_main_thread(std::string_view command) const = 0;
  // Runs the command and calls `reply` once, now or later. Unknown commands
  // reply with an error.
  virtual void dispatch(CommandRequest request, CommandReply reply) = 0;
};

// Hands a task to the runtime's worker pool.
using PostToWorkers = std::function<void(std::function<void()> task)>;

}  // namespace orvane::platform
