#include "agent/codex/codex_app_server.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <utility>

#include "agent/codex/codex_discovery.h"
#include "agent_records/log_target.h"
#include "agent/trace_redaction.h"
#include "core/runtime/blocking.h"
#include "core/runtime/time.h"
#include "core/system_error.h"
#include "core/text.h"
#include "core/version.h"
#include "json/read_write.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::agent::codex {

namespace codex_app_server {

namespace asio = boost::asio;

constexpr std::array<std::string_view, 5> kExecServerVariables = {
    "CODEX_EXEC_SERVER_URL", "CODEX_EXEC_SERVER_NOISE_REGISTRY_URL", "CODEX_EXEC_SERVER_NOISE_ENVIRONMENT_ID",
    "CODEX_EXEC_SERVER_NOISE_AUTH_TOKEN", "CODEX_EXEC_SERVER_NOISE_CHATGPT_ACCOUNT_ID"};

// Our environment with the launch's changes; names keep their first place.
class Environment {
 public:
  explicit Environment(const std::vector<std::string>& entries) {
    for (const auto& entry : entries) {
      const auto equals = entry.find('=');
      if (equals != std::string::npos) set(entry.substr(0, equals), entry.substr(equals + 1));
    }
  }
  void set(const std::string& name, const std::string& value) {
    for (auto& [existing, old] : variables_) {
      if (existing == name) {
        old = value;
        return;
      }
    }
    variables_.emplace_back(name, value);
  }
  void remove(std::string_view name) { std::erase_if(variables_, [&](const auto& pair) { return pair.first == name; }); }
  std::vector<std::string> entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : variables_) entries.push_back(name + "=" + value);
    return entries;
  }

 private:
  std::vector<std::pair<std::string, std::string>> variables_;
};

std::vector<std::string> child_environment(const CodexChildSpec& launch) {
  Environment environment(inherited_environment());
  if (launch.codex_home) environment.set("CODEX_HOME", launch.codex_home->string());
  if (launch.home) environment.set("HOME", launch.home->string());
  if (launch.user_profile) environment.set("USERPROFILE", launch.user_profile->string());
  if (launch.remove_exec_server_variables) {
    for (auto name : kExecServerVariables) environment.remove(name);
  }
  for (const auto& name : launch.env.removed) environment.remove(name);
  for (const auto& [name, value] : launch.env.set) environment.set(name, value);
  return environment.entries();
}

// Takes what standard error holds now into the session's tail, without
// waiting: the child's own words, kept for the log of its exit, and a pipe
// that never fills up and stalls it.
void take_stderr(CodexAppServer& session) {
  auto& pipe = session.child.stderr_pipe();
  boost::system::error_code error;
  pipe.non_blocking(true, error);
  std::array<char, 8192> buffer;
  while (!error) {
    const std::size_t n = pipe.read_some(asio::buffer(buffer), error);
    session.stderr_tail.append(buffer.data(), n);
  }
  if (session.stderr_tail.size() > kCodexStderrTail) {
    // From a line's start, so that no character is cut in two.
    std::string_view kept = std::string_view(session.stderr_tail).substr(session.stderr_tail.size() - kCodexStderrTail);
    if (const auto line_end = kept.find('\n'); line_end != std::string_view::npos) kept.remove_prefix(line_end + 1);
    session.stderr_tail = std::string(kept);
  }
  if (error == asio::error::would_block || error == asio::error::try_again) return;
  session.stderr_open = false;
  if (error != asio::error::eof)
    log::warn(kLogTarget, "[CodexRuntime] Failed to read app-server stderr: {}", core::system_error_text(error));
}

// Reads standard output into `unread` until it holds a line end, the stream
// ends (true) or the line grows too long, and standard error into its tail
// meanwhile. Bytes read stay in `unread` when the wait is given up.
asio::awaitable<Result<bool>> fill_until_line(CodexAppServer& session) {
  using namespace asio::experimental::awaitable_operators;
  using asio::posix::stream_descriptor;
  std::array<char, 8192> buffer;
  // Only new bytes are searched for the line end: a long line costs linear time.
  if (session.unread.find('\n') != std::string::npos) co_return false;
  auto& out = session.child.stdout_pipe();
  for (;;) {
    if (session.unread.size() > kLongestCodexLine)
      co_return fail("读取 Codex app-server 响应失败: line longer than 32 MiB");
    // A given-up wait unwinds by its exception; the bytes read so far stay in `unread`.
    if (session.stderr_open) {
      auto& err = session.child.stderr_pipe();
      const auto ready = co_await (out.async_wait(stream_descriptor::wait_read, asio::use_awaitable) ||
                                   err.async_wait(stream_descriptor::wait_read, asio::use_awaitable));
      if (ready.index() == 1) {
        take_stderr(session);
        continue;
      }
    }
    boost::system::error_code error;
    const std::size_t n =
        co_await out.async_read_some(asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, error));
    if (error == asio::error::eof) co_return true;
    if (error == asio::error::operation_aborted) throw boost::system::system_error(error);
    if (error) co_return fail("读取 Codex app-server 响应失败: " + core::system_error_text(error));
    session.unread.append(buffer.data(), n);
    if (std::string_view(buffer.data(), n).find('\n') != std::string_view::npos) co_return false;
  }
}

// The child has closed its standard output: what it wrote to standard error
// before that is in the pipe already, and says why it went.
void log_exit(CodexAppServer& session) {
  if (session.stderr_open) take_stderr(session);
  const std::string said = std::string(core::trim_white_space(session.stderr_tail));
  log::warn(kLogTarget, "[CodexRuntime] App-server exited; its standard error: {}",
            said.empty() ? std::string("(empty)") : net::redact_provider_error(said));
}

json::Value text_content_items(std::string_view text) {
  return json::Value::array({{{"type", "inputText"}, {"text", std::string(text)}}});
}

}  // namespace codex_app_server

boost::asio::awaitable<Result<CodexAppServer>> start_codex_app_server(CodexChildSpec launch) {
  core::process::ChildSpec child_launch{
      .argv = {launch.program.string(), "app-server", "--disable", "plugins", "--listen", "stdio://"},
      .environment = codex_app_server::child_environment(launch),
      .working_dir = launch.working_dir.value_or(std::filesystem::path{}),
      .pipe_stdin = true};
  auto child = core::process::ChildProcess::spawn(child_launch, co_await boost::asio::this_coro::executor);
  if (!child) co_return fail("启动 Codex app-server 失败: " + core::system_error_text(child.error()));
  co_return CodexAppServer{.isolation = std::move(launch.isolation),
                           .child = std::move(*child),
                           .working_dir = std::move(launch.working_dir),
                           .unread = {},
                           .stderr_tail = {},
                           .stderr_open = true,
                           .held_back = {},
                           .next_request_id = 1};
}

boost::asio::awaitable<Result<CodexAppServer>> open_codex_app_server(std::filesystem::path program,
                                                                     std::string auth_mode,
                                                                     std::optional<std::filesystem::path> config_dir,
                                                                     config::CodexNetworkSettings network) {
  auto prepare = [mode = std::move(auth_mode), dir = std::move(config_dir), network = std::move(network)] {
    return prepare_codex_child_spec(mode, dir, network);
  };
  auto launch = co_await core::runtime::spawn_blocking(std::move(prepare));
  if (!launch) co_return fail(launch.error());
  launch->program = std::move(program);
  co_return co_await start_codex_app_server(std::move(*launch));
}

boost::asio::awaitable<Result<void>> initialize_codex_app_server(CodexAppServer& session) {
  json::Value params = {
      {"clientInfo", {{"name", "orvane"}, {"title", "Orvane"}, {"version", kAppVersion}}},
      {"capabilities", {{"experimentalApi", true}}},
  };
  auto initialized = co_await codex_request(session, "initialize", std::move(params), kCodexRequestLimit);
  if (!initialized) co_return fail(initialized.error());
  const json::Value notification{{"method", "initialized"}};
  co_return co_await write_codex_message(session, notification);
}

boost::asio::awaitable<Result<void>> write_codex_message(CodexAppServer& session, const json::Value& message) {
  std::string line = json::write_compact(message);
  line.push_back('\n');
  boost::system::error_code error;
  const std::size_t written = co_await boost::asio::async_write(
      session.child.stdin_pipe(), boost::asio::buffer(line), boost::asio::redirect_error(boost::asio::use_awaitable, error));
  if (!error && written != line.size()) error = boost::asio::error::broken_pipe;
  if (error) co_return fail("写入 Codex app-server 失败: " + core::system_error_text(error));
  co_return Result<void>{};
}

boost::asio::awaitable<Result<std::optional<std::string>>> read_codex_line(CodexAppServer& session,
                                                                          std::chrono::milliseconds limit) {
  auto filled = co_await core::runtime::timeout(limit, codex_app_server::fill_until_line(session));
  if (!filled) co_return std::optional<std::string>{};
  if (!*filled) co_return fail(filled->error());
  std::string line;
  if (const auto end = session.unread.find('\n'); end != std::string::npos) {
    line = session.unread.substr(0, end);
    session.unread.erase(0, end + 1);
    if (line.ends_with('\r')) line.pop_back();
  } else if (!session.unread.empty()) {
    line = std::exchange(session.unread, {});  // the last line had no line end
  } else {
    codex_app_server::log_exit(session);
    co_return fail("Codex app-server 已退出");
  }
  if (!json::is_valid_utf8(line)) co_return fail("读取 Codex app-server 响应失败: stream did not contain valid UTF-8");
  co_return std::optional<std::string>(std::move(line));
}

boost::asio::awaitable<Result<std::string>> next_codex_message(CodexAppServer& session,
                                                              std::chrono::milliseconds limit) {
  if (!session.held_back.empty()) {
    std::string line = std::move(session.held_back.front());
    session.held_back.pop_front();
    co_return line;
  }
  auto line = co_await read_codex_line(session, limit);
  if (!line) co_return fail(line.error());
  if (!*line) co_return fail("等待 Codex app-server 响应超时");
  co_return std::move(**line);
}

Result<json::Value> parse_codex_response_json(std::string_view line) {
  auto value = json::parse(core::trim_white_space(line));
  if (!value) return fail("解析 Codex app-server 响应失败: " + value.error());
  return std::move(*value);
}

CodexMessageKind classify_codex_message(const json::Value& message) {
  const json::Value* id = json::find_member(message, "id");
  const json::Value* method = json::find_member(message, "method");
  const bool has_id = id != nullptr && !id->is_null();
  if (method != nullptr && method->is_string()) return has_id ? CodexMessageKind::server_request : CodexMessageKind::notification;
  if (has_id && id->is_number_unsigned()) return CodexMessageKind::response;
  return CodexMessageKind::ignored;
}

boost::asio::awaitable<Result<json::Value>> codex_request(CodexAppServer& session, std::string_view method,
                                                          json::Value params, std::chrono::milliseconds limit) {
  const std::uint64_t id = session.next_request_id++;
  const json::Value request{{"id", id}, {"method", std::string(method)}, {"params", std::move(params)}};
  auto sent = co_await write_codex_message(session, request);
  if (!sent) co_return fail(sent.error());
  for (;;) {
    auto line = co_await read_codex_line(session, limit);
    if (!line) co_return fail(line.error());
    if (!*line) co_return fail("等待 Codex app-server 响应超时");
    auto message = parse_codex_response_json(**line);
    if (!message) co_return fail(message.error());
    switch (classify_codex_message(*message)) {
      case CodexMessageKind::server_request: {
        auto answered = co_await answer_codex_request_by_policy(session, *message);
        if (!answered) co_return fail(answered.error());
        break;
      }
      case CodexMessageKind::notification:
        session.held_back.push_back(std::move(**line));
        break;
      case CodexMessageKind::response: {
        if ((*message)["id"].get<std::uint64_t>() != id) break;
        if (const json::Value* error = json::find_member(*message, "error")) {
          const json::Value* text = json::find_member(*error, "message");
          co_return fail(std::string(method) + ": " +
                         (text && text->is_string() ? text->get<std::string>() : "Codex app-server request failed"));
        }
        const json::Value* result = json::find_member(*message, "result");
        co_return result ? *result : json::Value();
      }
      case CodexMessageKind::ignored:
        break;
    }
  }
}

boost::asio::awaitable<Result<void>> send_codex_response(CodexAppServer& session, const json::Value& id,
                                                         json::Value result) {
  const json::Value response{{"id", id}, {"result", std::move(result)}};
  co_return co_await write_codex_message(session, response);
}

boost::asio::awaitable<Result<void>> answer_codex_request_by_policy(CodexAppServer& session,
                                                                    const json::Value& request) {
  const json::Value* id = json::find_member(request, "id");
  if (id == nullptr) co_return Result<void>{};
  const json::Value* method = json::find_member(request, "method");
  const std::string name = method && method->is_string() ? method->get<std::string>() : std::string();
  const json::Value answer = codex_policy_response(name);
  co_return co_await send_codex_response(session, *id, answer);
}

json::Value codex_text_tool_response(std::string_view text, bool success) {
  return json::Value{{"contentItems", codex_app_server::text_content_items(text)}, {"success", success}};
}

json::Value codex_policy_response(std::string_view method) {
  if (method == "item/tool/call")
    return codex_text_tool_response("Codex tool call arrived before the Orvane tool bridge was ready.", false);
  if (method == "item/tool/requestUserInput") return json::Value{{"answers", json::Value::object()}};
  if (method == "mcpServer/elicitation/request") return json::Value{{"action", "decline"}};
  if (method == "item/commandExecution/requestApproval" || method == "item/fileChange/requestApproval")
    return json::Value{{"decision", "decline"}};
  if (method == "item/permissions/requestApproval")
    return json::Value{{"permissions", json::Value::object()}, {"scope", "turn"}};
  return codex_text_tool_response("Unsupported Codex app-server request: " + std::string(method), false);
}

boost::asio::awaitable<void> kill_codex_app_server(CodexAppServer& session) {
  if (auto killed = session.child.kill_group(); !killed) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to kill app-server: {}", killed.error());
    co_return;
  }
  session.child.close_stdin();
  if (auto waited = co_await session.child.wait(); !waited)
    log::warn(kLogTarget, "[CodexRuntime] Failed to kill app-server: {}", waited.error());
}

void push_codex_trace_event(std::vector<LocalCodexTraceEvent>& events, std::string_view method,
                            std::string_view direction, std::optional<std::uint64_t> duration_ms,
                            const json::Value* params, const json::Value* result, std::optional<std::string_view> error) {
  LocalCodexTraceEvent event;
  event.method = method;
  event.direction = direction;
  event.duration_ms = duration_ms;
  if (params) event.params = redact_trace_value(*params);
  if (result) event.result = redact_trace_value(*result);
  if (error) event.error = redact_trace_text(*error);
  events.push_back(std::move(event));
}

}  // namespace orvane::agent::codex
