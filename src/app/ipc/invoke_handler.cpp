#include "app/ipc/invoke_handler.h"

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "app/ipc/command_table.h"

namespace orvane::app::ipc {

namespace {

// Answers the call once; a call still unanswered when the last holder goes
// (a task torn down at shutdown) is rejected instead of left hanging.
class ReplyOnce {
 public:
  ReplyOnce(platform::CommandReply reply, std::string command) : reply_(std::move(reply)), command_(std::move(command)) {}
  ~ReplyOnce() {
    if (reply_) reply_(fail(fmt::format("Command {} was interrupted", command_)));
  }
  void operator()(Result<nlohmann::json> result) {
    if (auto reply = std::exchange(reply_, nullptr)) reply(std::move(result));
  }

 private:
  platform::CommandReply reply_;
  std::string command_;
};

boost::asio::awaitable<void> run_async(AsyncBody body, CommandCall call, std::shared_ptr<ReplyOnce> reply) {
  Result<nlohmann::json> result = fail("");
  try {
    result = co_await body(std::move(call));
  } catch (const std::exception& error) {
    result = fail(error.what());
  }
  (*reply)(std::move(result));
}

}  // namespace

bool InvokeHandler::runs_on_main_thread(std::string_view command) const {
  const CommandEntry* entry = find_command(command);
  return entry && entry->kind == CommandKind::sync;
}

void InvokeHandler::dispatch(platform::CommandRequest request, platform::CommandReply reply) {
  const CommandEntry* entry = find_command(request.command);
  if (!entry) return reply(fail(fmt::format("Command {} not found", request.command)));
  if (!entry->available()) return reply(fail(fmt::format("Command {} is not available yet", request.command)));

  CommandCall call(app_, std::move(request), entry->kind != CommandKind::async_no_args);
  if (entry->kind == CommandKind::sync) return reply(entry->sync(call));
  auto once = std::make_shared<ReplyOnce>(std::move(reply), call.command());
  app_.runtime.spawn([body = entry->async, call = std::move(call), once]() mutable {
    return run_async(body, std::move(call), once);
  });
}

}  // namespace orvane::app::ipc
