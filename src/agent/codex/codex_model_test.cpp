/*
 * Runs one short turn against a freshly opened app-server and reduces it to success or an error
 * text. The outer coroutine makes a workspace, finds the runtime, opens and initializes the
 * session, and hands both to the turn runner, which confines and starts a thread, starts a turn
 * and reads messages until that turn completes. Failures travel back as values, so the child is
 * killed on one shared path before the outcome is judged. Detailed reasons go to the log, while
 * the caller mostly gets the fixed failure text.
 */
#include "agent/codex/codex_model_test.h"

#include "agent/codex/codex_model_catalog.h"
#include "agent/codex/codex_params.h"
#include "agent/codex/codex_user_config.h"
#include "agent/codex/codex_wait.h"
#include "agent_records/log_target.h"
#include "core/runtime/blocking.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_model_test {

constexpr std::string_view kInstructions = "This is a connectivity test. Do not use tools. Reply with OK only.";

// A missing outer member, a missing inner one and a non-string value all give an empty string, so
// callers need a single test for emptiness.
std::string string_at(const json::Value& value, std::string_view outer, std::string_view inner) {
  const json::Value* object = json::find_member(value, outer);
  const json::Value* member = object ? json::find_member(*object, inner) : nullptr;
  return member && member->is_string() ? member->get<std::string>() : std::string();
}

// `limit` bounds each wait and the wait for the turn's end as a whole.
boost::asio::awaitable<Result<void>> run_test_turn(CodexAppServer& session, const std::filesystem::path& workspace,
                                                   const CodexModelSpec& model, std::chrono::milliseconds limit,
                                                   std::optional<std::string>& retry_notice) {
  json::Value thread_params =
      build_codex_thread_params(CodexAccessMode::read_only, workspace, model, kInstructions, json::Value::array());
  // Has to precede "thread/start": it adds the MCP switches and the catalogue path to the
  // parameters, which are moved into the request just below.
  if (auto confined = co_await confine_codex_thread(thread_params, session, workspace, model); !confined)
    co_return fail(confined.error());
  auto thread = co_await codex_request(session, "thread/start", std::move(thread_params), kCodexRequestLimit);
  if (!thread) co_return fail(thread.error());
  const std::string thread_id = string_at(*thread, "thread", "id");
  if (thread_id.empty()) co_return fail("Codex app-server 未返回 thread id");
  json::Value input = json::Value::array({{{"type", "text"}, {"text", "Reply with OK."}}});
  json::Value turn_params = build_codex_turn_params(CodexAccessMode::read_only, thread_id, std::move(input), workspace, model);
  auto turn = co_await codex_request(session, "turn/start", std::move(turn_params), kCodexRequestLimit);
  if (!turn) co_return fail(turn.error());
  const std::string turn_id = string_at(*turn, "turn", "id");
  if (turn_id.empty()) co_return fail("Codex app-server 未返回 turn id");
  // One wait object serves the whole loop, so a stream of unrelated messages cannot renew the
  // overall limit. It is created after "turn/start" has been answered, so the requests before it
  // do not use up that time.
  CodexWait wait(limit, limit);
  for (;;) {
    auto message = co_await wait.next(session);
    // Copied before the error check, so that a wait which ends in failure still leaves the latest
    // notice for the caller's log line.
    retry_notice = wait.retry_notice();
    if (!message) co_return fail(message.error());
    // A request from the server expects a reply, so it is answered by policy before the loop reads
    // on; a failed answer ends the test.
    if (classify_codex_message(*message) == CodexMessageKind::server_request) {
      if (auto answered = co_await answer_codex_request_by_policy(session, *message); !answered)
        co_return fail(answered.error());
      continue;
    }
    if ((*message).value("method", json::Value()) != "turn/completed") continue;
    const json::Value* params = json::find_member(*message, "params");
    // Both the turn id and the thread id must match; the completion of some other turn is passed
    // over and the wait goes on.
    if (params == nullptr || string_at(*params, "turn", "id") != turn_id) continue;
    const json::Value* thread_field = json::find_member(*params, "threadId");
    if (thread_field == nullptr || *thread_field != thread_id) continue;
    // The "turn" member is known to exist here, since its id has just matched a non-empty turn id.
    co_return codex_model_test_status((*params)["turn"]);
  }
}

}  // namespace codex_model_test

// "completed" is the one passing status. A turn with status "failed", for instance, gives an error
// ending in "status: failed", and a missing or non-string status is an error too.
Result<void> codex_model_test_status(const json::Value& turn) {
  const json::Value* status = json::find_member(turn, "status");
  if (status == nullptr || !status->is_string()) return fail("Codex app-server model test returned no status");
  if (*status == "completed") return {};
  return fail("Codex app-server model test ended with status: " + status->get<std::string>());
}

boost::asio::awaitable<Result<void>> test_local_codex_model(CodexCommandRequest request, std::string model,
                                                            std::optional<std::string> reasoning_effort,
                                                            std::chrono::milliseconds message_limit) {
  auto make_workspace = [config_dir = request.config_dir] { return make_codex_workspace(config_dir, "model-test-"); };
  // The guard stays in this coroutine's frame and is declared before the session, so the folder is
  // removed only after the session object is gone.
  const auto workspace = co_await core::runtime::spawn_blocking(std::move(make_workspace));
  if (!workspace) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to start Local Codex model test: {}", workspace.error());
    co_return fail(std::string(kCodexModelTestFailure));
  }
  auto runtime = co_await ensure_codex_runtime(request.probe_limit);
  if (!runtime) {
    log::warn(kLogTarget, "[CodexRuntime] Local Codex model test runtime discovery failed: {}", runtime.error());
    co_return fail(std::string(kCodexModelTestFailure));
  }
  auto session = co_await open_codex_app_server(runtime->path, std::string(codex_home_mode_name(request.mode)),
                                                request.config_dir, request.network);
  if (!session) {
    log::warn(kLogTarget, "[CodexRuntime] Failed to start Local Codex model test: {}", session.error());
    co_return fail(std::string(kCodexModelTestFailure));
  }
  const CodexModelSpec model_choice = codex_model_spec(model, reasoning_effort);
  std::optional<std::string> retry_notice;
  // A failed handshake skips the turn but does not return, because the child is already running
  // and must still reach the kill below.
  Result<void> outcome = co_await initialize_codex_app_server(*session);
  if (outcome) {
    outcome = co_await codex_model_test::run_test_turn(*session, (*workspace)->folder(), model_choice, message_limit,
                                                       retry_notice);
  }
  // Runs for success and failure alike. An early return added between opening the session and this
  // line would bypass it.
  co_await kill_codex_app_server(*session);
  if (!outcome) {
    // Codex's own words, when it was retrying its model service, are part of the reason: the log's alone.
    log::warn(kLogTarget, "[CodexRuntime] Local Codex model test failed: {}",
              with_codex_notice(outcome.error(), retry_notice));
    // The test for a setup failure uses the bare error, without the retry notice that was joined
    // to it for the log.
    if (is_codex_setup_failure(outcome.error())) co_return fail(std::move(outcome.error()));
    co_return fail(std::string(kCodexModelTestFailure));
  }
  co_return Result<void>{};
}

}  // namespace orvane::agent::codex
