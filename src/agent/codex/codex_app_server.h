#pragma once
// One Codex app-server child and the exchange of JSON lines with it: each
// message one compact JSON value on one line, no header and no JSON-RPC
// member. A client request waits for the response with its id while the
// child's notifications are held back for the turn loop and its requests are
// answered by the bridge policy. One session serves one run or one command
// and is owned by one task; dropping it kills the child with everything it
// started and removes its isolation folder.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/codex/codex_home.h"
#include "agent_records/run_records.h"
#include "config/ai/ai_settings.h"
#include "core/process/child_process.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent::codex {

// A line longer than this is a read failure: a child cannot make us hold more.
inline constexpr std::size_t kLongestCodexLine = 32u << 20;
inline constexpr std::chrono::seconds kCodexRequestLimit{60};
// How much of the child's standard error is kept, its last bytes: what it
// said before it exited is logged with the exit.
inline constexpr std::size_t kCodexStderrTail = 8192;

struct CodexAppServer {
  // Declared first so that it goes last: the child dies before its folder does.
  std::shared_ptr<IsolatedCodexHome> isolation;
  core::process::ChildProcess child;
  std::optional<std::filesystem::path> working_dir;
  std::string unread;                    // bytes of standard output not yet taken as lines
  std::string stderr_tail;               // the last bytes of standard error, at most kCodexStderrTail
  bool stderr_open = true;               // until its end or a read failure
  std::deque<std::string> held_back;     // notification lines that arrived while a request waited
  std::uint64_t next_request_id = 1;
};

boost::asio::awaitable<Result<CodexAppServer>> start_codex_app_server(CodexChildSpec launch);
// Prepares the shared-home launch (on the blocking pool) and starts it.
boost::asio::awaitable<Result<CodexAppServer>> open_codex_app_server(std::filesystem::path program,
                                                                     std::string auth_mode,
                                                                     std::optional<std::filesystem::path> config_dir,
                                                                     config::CodexNetworkSettings network);
// "initialize" with our name and version, then the "initialized" notification.
boost::asio::awaitable<Result<void>> initialize_codex_app_server(CodexAppServer& session);

boost::asio::awaitable<Result<void>> write_codex_message(CodexAppServer& session, const json::Value& message);
// A line without its line end; none when no line came within `limit`.
boost::asio::awaitable<Result<std::optional<std::string>>> read_codex_line(CodexAppServer& session,
                                                                          std::chrono::milliseconds limit);
// The oldest held-back line, else one line read within `limit`.
boost::asio::awaitable<Result<std::string>> next_codex_message(CodexAppServer& session,
                                                              std::chrono::milliseconds limit);
// The response's "result" (null when absent); `limit` applies to each line afresh.
boost::asio::awaitable<Result<json::Value>> codex_request(CodexAppServer& session, std::string_view method,
                                                          json::Value params, std::chrono::milliseconds limit);
boost::asio::awaitable<Result<void>> send_codex_response(CodexAppServer& session, const json::Value& id,
                                                         json::Value result);
boost::asio::awaitable<Result<void>> answer_codex_request_by_policy(CodexAppServer& session,
                                                                    const json::Value& request);
// Kills the child and waits for it; failures are only logged.
boost::asio::awaitable<void> kill_codex_app_server(CodexAppServer& session);

// The fixed answer to a request of the app-server the bridge does not serve now.
json::Value codex_policy_response(std::string_view method);
// A dynamic tool call's answer carrying one text.
json::Value codex_text_tool_response(std::string_view text, bool success);
Result<json::Value> parse_codex_response_json(std::string_view line);

enum class CodexMessageKind { server_request, notification, response, ignored };
// How a line read from the child counts; a response only with a non-negative integer id.
CodexMessageKind classify_codex_message(const json::Value& message);

// Appends one redacted exchange record to a run's list of Codex events.
void push_codex_trace_event(std::vector<LocalCodexTraceEvent>& events, std::string_view method,
                            std::string_view direction, std::optional<std::uint64_t> duration_ms = std::nullopt,
                            const json::Value* params = nullptr, const json::Value* result = nullptr,
                            std::optional<std::string_view> error = std::nullopt);

}  // namespace orvane::agent::codex
