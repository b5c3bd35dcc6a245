/*
 * Carries one chat message from request to final answer. run_chat_turn loads the session, takes
 * the user message, sets up tools and the system prompt, then hands over to the Codex route or to
 * agent::run_turn_loop with ChatLoop as its policy. In the loop, request builds the context and
 * fetches a reply, take_reply stores it through store_reply and lists its tool calls, and the
 * batch methods run them. The steps share one ChatTurn, and setup must follow the user message
 * because the tool context reads the conversation. At the end the queued user message save is
 * awaited before the session is handed back.
 */
#include "chat/runner/turn.h"

#include "agent/destructive_approval.h"
#include "agent/turn_loop.h"
#include "agent/wire/tool_schema.h"
#include "chat/context_window.h"
#include "chat/conversation_outside_content.h"
#include "chat/chat_tool_set.h"
#include "chat/events.h"
#include "chat/log_target.h"
#include "chat/runner/reply_failure.h"
#include "chat/runner/finalize.h"
#include "chat/runner/reply_usage.h"
#include "chat/runner/request.h"
#include "chat/runner/tools.h"
#include "chat/session_store.h"
#include "chat/streaming/terminal_status.h"
#include "chat/system_prompt.h"
#include "chat/to_wire.h"
#include "chat/turn_events.h"
#include "core/runtime/blocking.h"
#include "core/runtime/runtime.h"
#include "core/text.h"
#include "core/uuid.h"
#include "log/log.h"

namespace orvane::chat {

namespace chat_turn {

using orvane::json::Value;

// Compaction summarises with the turn's own provider, model and key. The values are matched by
// position, so their order must follow the target's fields.
agent::CompactionSummariser summariser_of(const ai::ProviderRequestSettings& selection) {
  return {selection.provider, selection.endpoint, selection.model, selection.api_key, selection.openrouter_route};
}

// The stored user message of this turn: appended and its save queued, or on
// a retry the last stored one, checked.
boost::asio::awaitable<Result<void>> take_user_message(ChatTurn& turn, const ChatTurnRequest& request) {
  // A retry adds nothing to the session: it only checks that the request's text and attachments
  // still match the last stored user message, and fails with kUnsafeRetry otherwise.
  if (!request.append_user_message) {
    if (!is_retry_of_last_user_message(turn.session(), request.text, request.attachments)) {
      co_return fail(std::string(kUnsafeRetry));
    }
    co_return Result<void>{};
  }
  // Read once, so the message and the session's updated_at carry the same time.
  const std::int64_t now = unix_ms(turn.services.store.clock());
  // The first two empty values are the provider and model, which assistant_message fills for a
  // reply; a user message has neither, nor any usage.
  turn.session().messages.push_back(ChatMessage{core::uuid_v4(), ChatRole::user,
                                                build_user_message_content(request.text, request.attachments),
                                                std::nullopt, std::nullopt, now, std::nullopt, std::nullopt});
  turn.session().updated_at = now;
  // Only queued here, so the model request need not wait for the disk; run_chat_turn collects the
  // outcome through user_message_saved at the end.
  co_await queue_user_message_save(turn);
  co_return Result<void>{};
}

// Without a readable configuration the answer is no: a missing callback and a failed read both log
// a warning and leave the grant off, and the turn still runs.
bool total_recall_flag(const ChatTurnEnvironment& environment) {
  Result<config::AppConfig> config =
      environment.current_app_config ? environment.current_app_config() : fail("no configuration");
  if (!config) {
    log::warn(kLogTarget, "[Chat] Total Recall resource grant unavailable: {}", config.error());
    return false;
  }
  return offers_total_recall_context(*config);
}

void set_up_tools(ChatTurn& turn, const ChatTurnEnvironment& environment) {
  const std::string& model = turn.selection.model;
  const core::Clock& clock = core::runtime::Runtime::require_current("the chat's tools").clock();
  // The default factories are built even when the environment brings its own, since value_or
  // evaluates its argument first.
  turn.registry = agent::new_chat_tool_registry(
      environment.tools.value_or(chat_tool_factories(turn.services.store, clock)), total_recall_flag(environment));
  turn.registry->set_tool_output_limits(model);
  turn.tool_context = std::make_shared<agent::ToolContext>();
  turn.tool_context->data_dir = turn.config_dir;
  turn.tool_context->events = &turn.services.bus;
  if (environment.attach_desktop) environment.attach_desktop(*turn.tool_context);
  // The tool context is new for each turn, so outside content read earlier in the conversation has
  // to be noted in it again.
  if (conversation_read_outside(turn.session())) agent::note_outside_content(*turn.tool_context);
  // Needs the session with this turn's user message already in it, which is why take_user_message
  // runs first.
  turn.tool_context->user_command = conversation_user_words(turn.session());
  // The same store is handed to agent::approve_pending_operation when a failed call is put to the
  // user.
  agent::install_destructive_approval_store(turn.tool_context->approval_store);
  agent::apply_tool_output_limits(*turn.tool_context, model);
  const std::vector<agent::ToolDefinition> definitions = turn.registry->collect_tool_definitions();
  // Built once and kept for the whole turn; each loop iteration works with the same tool list.
  turn.request_tools = agent::tool_definitions_to_openai_tools(definitions);
}

// The assistant message of a complete reply, with its events.
ChatMessage assistant_message(ChatTurn& turn, const ChatReply& reply, const std::vector<agent::ToolCall>& calls) {
  core::EventBus& bus = turn.services.bus;
  const std::optional<std::string> text = agent::extract_agent_response_text(reply.answer);
  const bool has_text = text && !text->empty();
  const std::string reasoning = agent::extract_reasoning_text(reply.answer).value_or(std::string());
  // A streamed reply has shown its text while arriving, so the whole text is sent here only for
  // one that was not streamed. The same goes for the reasoning below.
  if (has_text && !reply.streamed) emit_chat_event(bus, AssistantDeltaEvent{*text});

  std::vector<ContentBlock> content;
  if (!reasoning.empty()) {
    // The window learns only how many characters of reasoning there are; the text itself goes into
    // the stored block.
    if (!reply.streamed) emit_chat_event(bus, ReasoningDeltaEvent{core::count_chars(reasoning)});
    content.push_back(ReasoningBlock{reasoning, std::nullopt});
  }
  if (has_text) content.push_back(TextBlock{*text});
  for (const agent::ToolCall& call : calls) {
    // Blocks are stored as reasoning, text, then calls in the reply's order; take_reply reads the
    // calls back from here in that order.
    content.push_back(ToolUseBlock{call.id, call.name, call.arguments, call.provider_metadata});
    emit_chat_event(bus, ToolCallStartEvent{call.id, call.name, call.arguments});
  }
  return ChatMessage{core::uuid_v4(), ChatRole::assistant, std::move(content), turn.selection.provider,
                     turn.selection.model, unix_ms(turn.services.store.clock()),
                     chat_reply_usage(reply.answer, turn.selection.model, turn.elapsed_ms()), std::nullopt};
}

// None: the reply, stored, has tool calls to run; else the turn's result.
boost::asio::awaitable<std::optional<Result<void>>> store_reply(ChatTurn& turn, const ChatReply& reply,
                                                                std::uint32_t iteration) {
  // A stop that came while the reply was on its way wins: the reply is neither stored nor are its
  // calls announced.
  if (turn.cancel.is_cancelled()) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }
  // Checked before anything is stored, so a reply with a failure status does not enter the session
  // here. The turn still returns success because the failure is reported to the window, along with
  // whatever text had arrived.
  if (auto status = terminal_status_from_response(reply.answer)) {
    co_await report_failed_reply(turn, *status,
                                 agent::extract_agent_response_text(reply.answer).value_or(std::string()),
                                 "[Chat] model returned a non-success terminal status: ");
    co_return Result<void>{};
  }
  const std::vector<agent::ToolCall> calls = agent::parse_tool_calls(reply.answer);
  ChatMessage message = assistant_message(turn, reply, calls);
  // The id and usage are copied before the message is moved into the session, since the done event
  // needs both. The usage is read unchecked, so assistant_message must always set it.
  const std::string message_id = message.id;
  const TokenUsage usage = *message.usage;
  turn.session().messages.push_back(std::move(message));
  turn.session().updated_at = unix_ms(turn.services.store.clock());
  // The reply must be saved before the done event is sent or a tool runs; a failed save ends the
  // turn without either.
  if (auto saved = co_await save_turn_session(turn); !saved) co_return saved;

  if (calls.empty()) {
    emit_chat_event(turn.services.bus, DoneEvent{message_id, usage});
    log::info(kLogTarget, "[Chat] turn finished in {}ms after {} iteration(s)", turn.elapsed_ms(), iteration);
    co_return Result<void>{};
  }
  co_return std::nullopt;
}

// The chat's policy of the shared turn loop; at the cap, one answer without tools.
struct ChatLoop {
  using Ended = Result<void>;
  using Requested = agent::TurnRequest<ChatReply, Result<void>>;
  static constexpr std::uint32_t max_iterations = kMaxChatIterations;

  ChatTurn& turn;

  boost::asio::awaitable<Result<void>> iteration_limit() {
    log::warn(kLogTarget, "[Chat] turn hit MAX_ITERATIONS ({}); finalizing without tools", kMaxChatIterations);
    // No tool name is passed, unlike after a repeat pause, because no single call caused this end.
    co_return co_await finalize_chat_turn_without_tools(turn, std::nullopt);
  }

  bool cancelled() const { return turn.cancel.is_cancelled(); }

  boost::asio::awaitable<Result<void>> cancelled_before(std::uint32_t /*iteration*/) {
    co_await finish_cancelled_chat_turn(turn);
    co_return Result<void>{};
  }

  boost::asio::awaitable<Requested> request(std::uint32_t iteration) {
    // The session is repaired before the context is built from it, so the model request is made
    // from the repaired messages.
    co_await repair_turn_session(turn);
    auto context = co_await compact_chat_context(turn.cancel, turn.session(), turn.session().messages.size(),
                                                 turn.system_prompt, turn.selection.model, turn.selection.provider,
                                                 summariser_of(turn.selection), chat_message_converter(turn.config_dir));
    // No context means that compaction was stopped, so the turn closes as cancelled, with success
    // as its result.
    if (!context) {
      co_await finish_cancelled_chat_turn(turn);
      co_return Requested{Result<void>{}};
    }
    // The checkpoint belongs to the session, so a changed one is saved before the model is asked;
    // an unchanged one costs no write.
    if (context->checkpoint_changed) {
      if (auto saved = co_await save_turn_session(turn); !saved) co_return Requested{std::move(saved)};
    }
    std::vector<Value> messages = std::move(context->context);
    log::debug(kLogTarget, "[Chat] turn iteration {}/{}, messages={}, tools={}, compacted={}", iteration,
               kMaxChatIterations, messages.size(), turn.request_tools.size(), context->compacted);
    auto reply = co_await request_chat_reply(turn, std::move(messages));
    // Three cases: an error ends the turn with its text, an empty reply ends it with success and
    // nothing more to do, and a real reply goes on to take_reply.
    if (!reply) co_return Requested{Result<void>(fail(std::move(reply.error())))};
    if (!*reply) co_return Requested{Result<void>{}};
    co_return Requested{std::move(**reply)};
  }

  // The reply stored; its calls run one batch each, in order.
  struct ReplyCall {
    // An index and not the call, because before_batch passes the whole list along with the
    // position in it.
    std::size_t index;
  };
  using Batches = std::vector<ReplyCall>;
  using Taken = agent::TurnRequest<Batches, Result<void>>;
  using Step = std::optional<Result<void>>;  // none: the turn goes on

  // Copies of the calls: storing results can grow the session's message list, which would leave
  // references into the last message dangling.
  std::vector<ToolUseBlock> reply_calls{};
  bool streamed = false;

  boost::asio::awaitable<Taken> take_reply(std::uint32_t iteration, ChatReply reply) {
    if (auto ended = co_await store_reply(turn, reply, iteration)) co_return Taken{std::move(*ended)};
    reply_calls.clear();
    // store_reply has just appended the assistant message, so it is the last one; nothing may be
    // added to the session in between.
    for (const ContentBlock& block : turn.session().messages.back().content) {
      if (const auto* use = std::get_if<ToolUseBlock>(&block)) reply_calls.push_back(*use);
    }
    streamed = reply.streamed;
    // A new reply starts with an empty slot, so its results are not added to the message of the
    // reply before.
    turn.state->tool_results = ToolResultSlot{};
    Batches batches;
    // One batch for each call: three calls give the batches 0, 1 and 2, and a stop or pause can
    // fall between any two.
    for (std::size_t index = 0; index < reply_calls.size(); ++index) batches.push_back({index});
    co_return Taken{std::move(batches)};
  }

  boost::asio::awaitable<Step> before_batch(const ReplyCall& call) {
    co_return co_await check_chat_tool_call(turn, reply_calls, call.index, streamed);
  }

  boost::asio::awaitable<Step> run_batch(const ReplyCall& call) {
    co_return co_await run_chat_tool_call(turn, reply_calls[call.index], streamed);
  }

  // The chat's repeat guard looks before a call, not after it.
  boost::asio::awaitable<Step> after_batch(const ReplyCall& /*call*/) { co_return std::nullopt; }
};

}  // namespace chat_turn

bool offers_total_recall_context(const config::AppConfig& config) {
  if (!config.ai || !config.ai->memory_learning || !config.auth) return false;
  const config::MemoryLearningSettings& learning = *config.ai->memory_learning;
  // The two unset values differ: an unset total_recall_enabled means off, an unset
  // recall_homepage_visible means shown. Enabled with visibility unset gives true; visible with
  // enabled unset gives false.
  return learning.total_recall_enabled.value_or(false) && learning.recall_homepage_visible.value_or(true);
}

boost::asio::awaitable<Result<void>> run_chat_turn(ChatTurnEnvironment environment, ChatTurnRequest request) {
  using namespace chat_turn;
  ChatTurn turn{.services = environment.services,
                .config_dir = request.config_dir,
                .selection = request.selection,
                .cancel = request.cancel,
                .stop_exit = request.stop_exit,
                .started = core::runtime::Runtime::require_current("run_chat_turn").clock().now_monotonic()};
  co_await load_turn_session(turn);
  if (auto taken = co_await take_user_message(turn, request); !taken) co_return taken;

  set_up_tools(turn, environment);
  // The folder is copied into the job, which runs through spawn_blocking so that building the
  // prompt does not hold up the runtime's other tasks.
  auto prompt = [dir = turn.config_dir] { return join_chat_system_prompt(build_chat_system_prompt(dir, true)); };
  turn.system_prompt = co_await core::runtime::spawn_blocking(std::move(prompt));
  Result<void> ended;
  if (turn.selection.is_codex) {
    // The text and attachments can be moved away here because the stored message was already built
    // from them and nothing below reads them.
    ended = co_await run_codex_chat_route(turn, environment.run_codex, std::move(request.text),
                                          std::move(request.attachments));
  } else {
    ChatLoop loop{turn};
    ended = co_await agent::run_turn_loop(loop);
  }
  // A turn that ended before its answer still says when the user's message was not kept.
  if (auto saved = co_await user_message_saved(turn); ended && !saved) ended = fail(saved.error());
  // Comes after the queued save has been awaited, and is reached whether the loop or the Codex
  // route succeeded or failed.
  co_await hand_back_turn_session(turn);
  co_return ended;
}

}  // namespace orvane::chat
