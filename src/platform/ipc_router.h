#pragma once
// The native end of the pages' bridge: reads one message that a page posted
// through invoke(), checks framework commands against the access table, runs
// the command (on the worker pool unless it is marked main-thread) and hands
// back one reply for the page's promise.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/command_dispatcher.h"

namespace orvane::platform {

struct IpcReply {
  std::string page;  // the page load's token that came with the call
  uint64_t id = 0;
  bool ok = false;
  std::string json;  // the result, or the failure's message text as a JSON string
};

// Called once per call, from any thread.
using IpcRespond = std::function<void(IpcReply reply)>;

class IpcRouter {
 public:
  // `application`: commands without "plugin:"; `framework`: the "plugin:" commands.
  IpcRouter(CommandDispatcher& application, CommandDispatcher& framework, PostToWorkers post_to_workers);

  // Main thread. `local_page`: the message comes from a page of the
  // application's own scheme. Messages that cannot be read are dropped.
  void handle_message(std::string_view window_label, bool local_page, std::string_view message, IpcRespond respond);

 private:
  CommandDispatcher& application_;
  CommandDispatcher& framework_;
  PostToWorkers post_to_workers_;
};

}  // namespace orvane::platform
