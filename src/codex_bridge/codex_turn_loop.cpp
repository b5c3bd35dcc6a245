#include "codex_bridge/codex_turn_loop.h"

#include <utility>

#include "agent/codex/codex_wait.h"
#include "codex_bridge/codex_generated_images.h"
#include "codex_bridge/codex_tool_calls.h"
#include "agent_records/log_target.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::agent::codex {

namespace codex_turn_loop {

constexpr std::string_view kPolicyRefusal = "Request is not allowed by Orvane bridge policy.";

const std::string* string_member(const json::Value& value, std::string_view key) {
  const json::Value* member = json::find_member(value, key);
  return member && member->is_string() ? &member->get_ref<const std::string&>() : nullptr;
}

// A counter only from a non-negative integer.
std::optional<std::uint64_t> counter(const json::Value& usage, std::initializer_list<std::string_view> keys) {
  for (auto key : keys) {
    const json::Value* value = json::find_member(usage, key);
    if (value && value->is_number_unsigned()) return value->get<std::uint64_t>();
  }
  return std::nullopt;
}

void store_completed_message(AgentMessageBuffers& buffers, const json::Value& item, const std::string& item_id) {
  const std::string* text = string_member(item, "text");
  if (!text) return;
  remember_item_id(buffers, item_id);
  buffers.texts[item_id] = *text;
}

bool has_visible_content(const RespondDelivery& delivery) {
  return !core::is_blank(delivery.text) || delivery.bundle.has_value();
}

// What one turn has seen so far, beside the run state.
struct TurnReading {
  AgentMessageBuffers messages;
  ImagePaths images;
};

boost::asio::awaitable<Result<void>> answer_server_request(CodexAppServer& session, CodexRunState& state,
                                                           const json::Value& request, const std::string& thread_id,
                                                           const std::string& turn_id) {
  const std::string method = (*string_member(request, "method"));
  const json::Value* found = json::find_member(request, "params");
  const json::Value params = found ? *found : json::Value();
  json::Value result;
  if (method == "item/tool/call") {
    result = co_await handle_codex_server_request(state, params, thread_id, turn_id);
  } else {
    push_codex_trace_event(state.codex_events, method, "server_request", std::nullopt, &params);
    result = codex_policy_response(method);
    push_codex_trace_event(state.codex_events, method, "client_response", 0, nullptr, &result, kPolicyRefusal);
  }
  co_return co_await send_codex_response(session, request["id"], std::move(result));
}

// The turn's reply once it completed: the respond tool's delivery, the newest
// agent message, a generated image, the last tool summary, in that order.
boost::asio::awaitable<Result<CodexTurnOutcome>> finish_turn(CodexRunState& state, const TurnReading& reading,
                                                             std::string thread_id) {
  const std::filesystem::path config_dir = state.tool_context->data_dir;
  auto choose_images = [images = reading.images, thread_id = std::move(thread_id), config_dir]() {
    ImagePaths named = images;
    if (named.empty()) {
      if (auto found = find_thread_generated_image(thread_id, config_dir)) named.push_back(std::move(*found));
    }
    return select_recent_images(named);
  };
  const ImagePaths selected = co_await core::runtime::spawn_blocking(std::move(choose_images));
  const std::optional<RespondDelivery> delivery = state.final_delivery;
  const std::optional<std::string> agent_text = latest_agent_message_text(reading.messages);
  const bool has_text = (delivery && has_visible_content(*delivery)) || agent_text.has_value();

  CodexTurnOutcome outcome;
  const std::size_t retained = has_text || selected.empty() ? selected.size() : selected.size() - 1;
  for (std::size_t i = 0; i < retained; ++i) {
    auto record = co_await retain_generated_image_for_history(config_dir, selected[i]);
    if (record) {
      outcome.generated_images.push_back(std::move(*record));
    } else {
      log::warn(kLogTarget, "[CodexRuntime] Failed to retain generated image for history: {}", record.error());
    }
  }

  RespondDelivery reply;
  if (delivery && has_visible_content(*delivery)) {
    reply = *delivery;
    reply.text = core::trimmed(reply.text);
  } else if (agent_text) {
    reply = codex_reply_from_text(state.visible_actions, *agent_text);
  } else if (!selected.empty()) {
    DeliveredImage image = co_await deliver_generated_image(state, selected.back());
    reply = RespondDelivery{image.output_mode, std::move(image.text), std::nullopt};
    if (image.record) outcome.generated_images.push_back(std::move(*image.record));
  } else if (state.fallback_reply) {
    reply = *state.fallback_reply;
  } else {
    co_return fail(std::string(kCodexNoReplyText));
  }
  outcome.usage = state.usage;
  outcome.text = std::move(reply.text);
  outcome.bundle = std::move(reply.bundle);
  outcome.output_mode = reply.mode;
  outcome.screenshot_paths = state.screenshot_paths;
  co_return outcome;
}

}  // namespace codex_turn_loop

void remember_item_id(AgentMessageBuffers& buffers, const std::string& item_id) {
  if (std::ranges::find(buffers.order, item_id) == buffers.order.end()) buffers.order.push_back(item_id);
}

std::optional<std::string> append_agent_message_delta(AgentMessageBuffers& buffers, const std::string& item_id,
                                                      std::string_view piece) {
  remember_item_id(buffers, item_id);
  buffers.texts[item_id].append(piece);
  return latest_agent_message_text(buffers);
}

std::optional<std::string> latest_agent_message_text(const AgentMessageBuffers& buffers) {
  for (auto id = buffers.order.rbegin(); id != buffers.order.rend(); ++id) {
    const auto text = buffers.texts.find(*id);
    if (text == buffers.texts.end()) continue;
    const std::string_view trimmed = core::trim_white_space(text->second);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::nullopt;
}

std::optional<CodexTokenCounts> apply_codex_token_usage(const json::Value& params, std::string_view turn_id) {
  using codex_turn_loop::counter;
  const std::string* turn = codex_turn_loop::string_member(params, "turnId");
  if (!turn || *turn != turn_id) return std::nullopt;
  const json::Value* usage = json::find_member(params, "tokenUsage");
  if (!usage) return std::nullopt;
  const json::Value* counts = json::find_member(*usage, "last");
  if (!counts) counts = json::find_member(*usage, "total");
  if (!counts) return std::nullopt;
  const auto input = counter(*counts, {"inputTokens", "input_tokens"});
  const auto output = counter(*counts, {"outputTokens", "output_tokens"});
  const auto cache_read =
      counter(*counts, {"cachedInputTokens", "cacheReadInputTokens", "cached_input_tokens", "cache_read_tokens"});
  if (!input && !output && !cache_read) return std::nullopt;
  return CodexTokenCounts{input.value_or(0), output.value_or(0), cache_read.value_or(0)};
}

RespondDelivery codex_reply_from_text(const VisibleActionTracker& visible_actions, std::string text) {
  if (!should_end_silently(visible_actions, text)) return RespondDelivery{RespondOutputMode::paste_at_cursor, std::move(text), std::nullopt};
  return RespondDelivery{RespondOutputMode::notify, respond_filled_fields_label(visible_actions).value_or(""), std::nullopt};
}

boost::asio::awaitable<Result<CodexTurnOutcome>> run_codex_turn_loop(CodexAppServer& session, CodexRunState& state,
                                                                     std::string thread_id, std::string turn_id,
                                                                     CodexTextSink sink) {
  using namespace codex_turn_loop;
  TurnReading reading;
  CodexWait wait(kCodexMessageLimit, state.turn_limit.value_or(kCodexUnboundedTurn));
  for (;;) {
    auto message = co_await wait.next(session);
    state.retry_notice = wait.retry_notice();
    if (!message) co_return fail(message.error());
    if (classify_codex_message(*message) == CodexMessageKind::server_request) {
      if (auto sent = co_await answer_server_request(session, state, *message, thread_id, turn_id); !sent)
        co_return fail(sent.error());
      continue;
    }
    const std::string* method_member = string_member(*message, "method");
    const std::string method = method_member ? *method_member : std::string();
    const json::Value* found = json::find_member(*message, "params");
    const json::Value params = found ? *found : json::Value();
    const std::string* thread = string_member(params, "threadId");
    if (!thread || *thread != thread_id) continue;
    push_codex_trace_event(state.codex_events, method, "server_notification", std::nullopt, &params);

    if (method == "thread/tokenUsage/updated") {
      if (auto counts = apply_codex_token_usage(params, turn_id)) {
        state.usage.input_tokens = counts->input;
        state.usage.output_tokens = counts->output;
        state.usage.cache_read_tokens = counts->cache_read;
      }
      continue;
    }
    collect_generated_image_paths(params, reading.images);
    if (method == "item/agentMessage/delta") {
      const std::string* turn = string_member(params, "turnId");
      const std::string* piece = string_member(params, "delta");
      if (!turn || *turn != turn_id || !piece || piece->empty()) continue;
      const json::Value* id_member = json::find_member(params, "itemId");
      if (!id_member) id_member = json::find_member(params, "id");
      const std::string item_id = id_member && id_member->is_string() ? id_member->get<std::string>() : "assistant";
      if (auto answer = append_agent_message_delta(reading.messages, item_id, *piece); answer && sink && *sink)
        (*sink)(std::move(*answer));
    } else if (method == "item/completed") {
      const json::Value* item = json::find_member(params, "item");
      if (!item) continue;
      const std::string* type = string_member(*item, "type");
      if (!type || *type != "agentMessage") continue;
      const json::Value* id_member = json::find_member(*item, "id");
      if (!id_member) id_member = json::find_member(params, "itemId");
      const std::string item_id = id_member && id_member->is_string() ? id_member->get<std::string>() : "assistant";
      store_completed_message(reading.messages, *item, item_id);
    } else if (method == "turn/completed") {
      const json::Value* turn = json::find_member(params, "turn");
      const std::string* id = turn ? string_member(*turn, "id") : nullptr;
      if (!id || *id != turn_id) continue;
      const std::string* status = string_member(*turn, "status");
      if (status && *status == "failed") {
        const json::Value* error = json::find_member(*turn, "error");
        const std::string* text = error ? string_member(*error, "message") : nullptr;
        co_return fail(text ? *text : std::string("Codex app-server turn failed"));
      }
      if (const json::Value* items = json::find_member(*turn, "items"); items && items->is_array()) {
        for (const auto& item : *items) {
          const std::string* type = string_member(item, "type");
          if (!type || *type != "agentMessage") continue;
          const std::string* item_id = string_member(item, "id");
          store_completed_message(reading.messages, item, item_id ? *item_id : std::string("assistant"));
        }
      }
      co_return co_await finish_turn(state, reading, thread_id);
    }
  }
}

}  // namespace orvane::agent::codex
