#include "platform/ipc_router.h"

#include <boost/asio/this_coro.hpp>
#include <exception>
#include <utility>

#include "core/random.h"
#include "core/runtime/blocking.h"
#include "json/read_write.h"
#include "log/log.h"
#include "platform/command_access.h"

namespace orvane::platform {

namespace {

using nlohmann::json;

// The page sends a raw body as a string of code points 0..255, one per byte.
Result<std::string> bytes_from_code_points(const std::string& utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c & 0xE0) == 0xC0 && c <= 0xC3 && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      return fail("raw body holds a character above U+00FF");
    }
  }
  return bytes;
}

// Identifies one call: the page load it came from and its number there.
struct CallId {
  std::string page;
  uint64_t id = 0;
};

IpcReply make_reply(const CallId& call, Result<CommandOutput> result) {
  // Replace invalid UTF-8 instead of failing: a command result must always reach the page.
  if (result) return {call.page, call.id, true, std::move(*result).to_json_text()};
  return {call.page, call.id, false, json(result.error()).dump(-1, ' ', false, json::error_handler_t::replace)};
}

// Runs one call and answers it. An abort (the router or the runtime going)
// unwinds without an answer: the page is gone by then.
boost::asio::awaitable<void> run_call(CommandDispatcher& target, CommandRequest request,
                                      core::runtime::CancellationToken cancel, CallId call, IpcRespond respond) {
  const auto state = co_await boost::asio::this_coro::cancellation_state;
  auto aborted = [&state] { return state.cancelled() != boost::asio::cancellation_type::none; };
  Result<CommandOutput> result = fail("the command did not finish");
  try {
    result = co_await target.dispatch(std::move(request), std::move(cancel));
  } catch (const std::exception& error) {
    if (aborted()) throw;
    result = fail(error.what());
  }
  if (aborted()) co_return;
  // A recording's text is written on the blocking pool.
  if (result && result->holds_bytes()) {
    auto write = [call, result = std::move(result)]() mutable { return make_reply(call, std::move(result)); };
    IpcReply reply = co_await core::runtime::spawn_blocking(std::move(write));
    respond(std::move(reply));
    co_return;
  }
  respond(make_reply(call, std::move(result)));
}

}  // namespace

IpcRouter::IpcRouter(CommandDispatcher& application, CommandDispatcher& framework, core::runtime::Runtime& runtime)
    : application_(application), framework_(framework), runtime_(runtime), invoke_key_(core::random_alphanumeric(32)) {}

IpcRouter::~IpcRouter() {
  // Aborted first, so that no call answers; the tokens then stop blocking work they started.
  calls_.clear();
  for (auto& [label, load] : pages_) load.cancel.cancel();
}

core::runtime::CancellationToken IpcRouter::page_token(const std::string& window_label, const std::string& page) {
  auto found = pages_.find(window_label);
  if (found == pages_.end()) return pages_.emplace(window_label, PageLoad{page, {}}).first->second.cancel;
  if (found->second.page != page) {
    // A call from a new load: the old page is gone.
    found->second.cancel.cancel();
    found->second = PageLoad{page, {}};
  }
  return found->second.cancel;
}

void IpcRouter::page_unloaded(std::string_view window_label) {
  owner_.check("an IpcRouter");
  if (auto found = pages_.find(window_label); found != pages_.end()) {
    found->second.cancel.cancel();
    pages_.erase(found);
  }
}

void IpcRouter::note_keyless_call(std::string_view window_label) {
  auto found = keyless_calls_.find(window_label);
  if (found == keyless_calls_.end()) found = keyless_calls_.emplace(std::string(window_label), KeylessCalls{}).first;
  KeylessCalls& calls = found->second;
  ++calls.unlogged;
  const auto now = runtime_.clock().now_monotonic();
  if (calls.logged_once && now < calls.next_line_at) return;
  log::warn("orvane_desktop_lib::platform::ipc", "[IPC] Dropped {} call(s) of window {} without the invoke key",
            calls.unlogged, window_label);
  calls.unlogged = 0;
  calls.logged_once = true;
  calls.next_line_at = now + kKeylessLogInterval;
}

void IpcRouter::handle_message(std::string_view window_label, bool local_page, std::string_view message,
                               IpcRespond respond) {
  owner_.check("an IpcRouter");
  // A message that does not even hold the key is dropped before it is read:
  // a framed page may post hundreds of thousands of them.
  if (message.find(invoke_key_) == std::string_view::npos) return note_keyless_call(window_label);
  // The strict reader bounds nesting, so a hostile page cannot exhaust the stack.
  const Result<json> read = orvane::json::parse(message);
  if (!read) return;
  const json& parsed = *read;
  if (!parsed.is_object() || !parsed.contains("key") || parsed["key"] != invoke_key_) {
    return note_keyless_call(window_label);
  }
  if (!parsed.contains("id") || !parsed["id"].is_number_unsigned() ||
      !parsed.contains("cmd") || !parsed["cmd"].is_string() ||
      (parsed.contains("page") && !parsed["page"].is_string())) {
    return;
  }
  const CallId call{parsed.value("page", ""), parsed["id"].get<uint64_t>()};
  CommandRequest request;
  request.window_label = std::string(window_label);
  request.command = parsed["cmd"].get<std::string>();

  if (auto body = parsed.find("body"); body != parsed.end()) {
    auto bytes = body->is_string() ? bytes_from_code_points(body->get<std::string>()) : fail("raw body is not text");
    if (!bytes) return respond(make_reply(call, fail(bytes.error())));
    request.raw_body = std::move(*bytes);
  } else if (auto args = parsed.find("args"); args != parsed.end() && !args->is_null()) {
    if (!args->is_object()) return respond(make_reply(call, fail("invalid args: expected an object")));
    request.args = *args;
  }
  // Headers come with either form, so a command that wants bytes can tell a
  // call that sent JSON instead.
  if (auto headers = parsed.find("headers"); headers != parsed.end() && headers->is_object()) {
    for (const auto& [name, value] : headers->items()) {
      if (value.is_string()) request.headers.emplace_back(name, value.get<std::string>());
    }
  }

  if (auto access = check_command_access(request.command, window_label, local_page); !access) {
    return respond(make_reply(call, fail(access.error())));
  }

  CommandDispatcher& target = request.command.starts_with("plugin:") ? framework_ : application_;
  auto cancel = page_token(request.window_label, call.page);
  std::erase_if(calls_, [](const core::runtime::ScopedTask<void>& task) { return task.is_finished(); });
  calls_.emplace_back(
      runtime_.spawn(run_call(target, std::move(request), std::move(cancel), call, std::move(respond))));
}

}  // namespace orvane::platform
