#pragma once
// The commands the front end may call, one entry per name. The table is the
// protocol with the front end: names, execution kinds and the body that
// answers. A subsystem plugs its body into its entry as it lands; an entry
// without a body answers that the command is not available yet.
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "app/ipc/command_call.h"

namespace orvane::app::ipc {

enum class CommandKind {
  sync,           // runs inside the dispatch call on the main thread; short, non-blocking bodies only
  async,          // a task on the worker pool that decodes its own arguments
  async_no_args,  // a task that never reads the payload
};

using SyncBody = Result<nlohmann::json> (*)(CommandCall& call);
using AsyncBody = platform::CommandTask (*)(CommandCall call);

struct CommandEntry {
  std::string_view name;
  CommandKind kind;
  SyncBody sync = nullptr;    // the body of a sync command
  AsyncBody async = nullptr;  // the body of an async command
  bool available() const { return sync != nullptr || async != nullptr; }
};

// Every command, sorted by name.
std::span<const CommandEntry> command_table();

// Exact match (case-sensitive, no trimming, no aliases); nothing when unknown.
const CommandEntry* find_command(std::string_view name);

}  // namespace orvane::app::ipc
