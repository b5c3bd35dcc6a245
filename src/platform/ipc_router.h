#pragma once
// The native end of the pages' bridge: reads one message that a page posted
// through invoke(), checks framework commands against the access table, runs
// the command as a task on the runtime and hands back one reply for the
// page's promise.
//
// Every call carries the per-launch invoke key, which only the top frame's
// bridge script holds; a message without it (a framed remote page posting to
// the handler) is dropped before anything else, unanswered, and logged at
// most once a minute per window with the number dropped since the last line.
//
// Each page load (the "page" token its calls carry) has a cancellation
// token; a call's command gets it, and it is cancelled when the window's
// page reloads (a call arrives from a new load, or page_unloaded) or closes.
// Destroying the router cancels and aborts every call still running.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime/cancellation_token.h"
#include "core/runtime/runtime.h"
#include "core/runtime/scoped_task.h"
#include "core/runtime/thread_rules.h"
#include "platform/command_dispatcher.h"

namespace orvane::platform {

struct IpcReply {
  std::string page;  // the page load's token that came with the call
  uint64_t id = 0;
  bool ok = false;
  std::string json;  // the result, or the failure's message text as a JSON string
};

// Called once per answered call, from a worker thread.
using IpcRespond = std::function<void(IpcReply reply)>;

// Owned and called on the main thread (the thread that creates it).
class IpcRouter {
 public:
  // `application`: commands without "plugin:"; `framework`: the "plugin:"
  // commands. Both and the runtime must outlive the router, and the
  // dispatchers the runtime's tasks too: the calls the router aborts unwind
  // on the runtime after it is gone (the application ends its runtime first).
  IpcRouter(CommandDispatcher& application, CommandDispatcher& framework, core::runtime::Runtime& runtime);
  ~IpcRouter();
  IpcRouter(const IpcRouter&) = delete;
  IpcRouter& operator=(const IpcRouter&) = delete;

  // The key that the bridge script of every window is given.
  const std::string& invoke_key() const { return invoke_key_; }

  // `local_page`: the message comes from a page of the application's own
  // scheme. Messages that cannot be read, or lack the invoke key, are dropped.
  void handle_message(std::string_view window_label, bool local_page, std::string_view message, IpcRespond respond);

  // The window's page is reloading, navigating away or closed: its calls
  // still running are cancelled.
  void page_unloaded(std::string_view window_label);

 private:
  static constexpr std::chrono::minutes kKeylessLogInterval{1};
  struct KeylessCalls {
    std::uint64_t unlogged = 0;  // dropped since the last line
    bool logged_once = false;
    std::chrono::steady_clock::time_point next_line_at{};
  };
  void note_keyless_call(std::string_view window_label);

  struct PageLoad {
    std::string page;
    core::runtime::CancellationToken cancel;
  };
  core::runtime::CancellationToken page_token(const std::string& window_label, const std::string& page);

  core::runtime::ThreadChecker owner_;
  CommandDispatcher& application_;
  CommandDispatcher& framework_;
  core::runtime::Runtime& runtime_;
  const std::string invoke_key_;
  std::map<std::string, PageLoad, std::less<>> pages_;  // by window label
  std::vector<core::runtime::ScopedTask<void>> calls_;   // finished ones are dropped as calls arrive
  std::map<std::string, KeylessCalls, std::less<>> keyless_calls_;  // by window label
};

}  // namespace orvane::platform
