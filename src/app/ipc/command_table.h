#pragma once
// The commands the front end may call, one entry per name. The table is the
// protocol with the front end: names, execution kinds and the body that
// answers, whose signature gives the command's argument and answer types
// (typed_command.h).
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

enum class CommandKind {
  sync,           // runs inside the dispatch call on the main thread; short, non-blocking bodies only
  async,          // a task on the worker pool that decodes its own arguments
  async_no_args,  // a task that never reads the payload
};

using SyncBody = Result<platform::CommandOutput> (*)(CommandCall& call);
using AsyncBody = platform::CommandTask (*)(CommandCall call);

struct CommandEntry {
  std::string_view name;
  CommandKind kind;
  SyncBody sync = nullptr;    // the body of a sync command
  AsyncBody async = nullptr;  // the body of an async command
  // The TypeScript of the argument object and of the answer; set with the body.
  Describe describe_args = nullptr;
  Describe describe_result = nullptr;
};

// The entry of a body: sync when it answers at once, async when it is a Task;
// one that reads no arguments never sees the payload.
template <auto Body>
constexpr CommandEntry command(std::string_view name) {
  using S = typed::SignatureOf<Body>;
  if constexpr (S::sync) {
    return {name, CommandKind::sync, &typed::run_sync<Body>, nullptr, &typed::describe_args<Body>,
            &typed::describe_result<Body>};
  } else {
    constexpr CommandKind kind = std::is_void_v<typename S::Args> ? CommandKind::async_no_args : CommandKind::async;
    return {name, kind, nullptr, &typed::run_async<Body>, &typed::describe_args<Body>, &typed::describe_result<Body>};
  }
}

// Every command, sorted by name.
std::span<const CommandEntry> command_table();

// Exact match (case-sensitive, no trimming, no aliases); nothing when unknown.
const CommandEntry* find_command(std::string_view name);

}  // namespace orvane::app::ipc
