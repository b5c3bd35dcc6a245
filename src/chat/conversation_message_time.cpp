/*
 * Answers a model's question about when a message of the current chat was written. The tool's body
 * starts run, which checks the target's name, loads the saved session in a blocking step and hands
 * its messages to describe. That picks the message by walking back from the newest one and formats
 * its stored time as JSON with a short preview. Bad arguments and a failed load end as errors,
 * whereas a message that is missing or has an unusable time is a normal result with found set to
 * false.
 */
#include "chat/conversation_message_time.h"

#include <array>
#include <optional>
#include <string_view>

#include "agent_tools/blocking_step.h"
#include "agent_tools/tool_declarations.h"
#include "chat/prompt_datetime.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace conversation_message_time {

// Both previous targets are counted back from the current user message, not from the end of the
// chat.
enum class Target { current_user, previous_user, previous_assistant };

struct TargetName {
  std::string_view name;
  Target target;
};
constexpr std::array<TargetName, 3> kTargets{{{"current_user_message", Target::current_user},
                                              {"previous_user_message", Target::previous_user},
                                              {"previous_assistant_message", Target::previous_assistant}}};

// The moments a calendar can show: years -262143 to 262142, as Unix ms.
constexpr std::int64_t kEarliestMs = -8334601315200000;
constexpr std::int64_t kLatestMs = 8210266876799999;

bool has_error(const ChatMessage& message) { return message.error.has_value(); }

// A user message that holds neither text nor an image, such as one carrying only tool results, is
// passed over. Text is not checked for blankness here, unlike in an assistant message.
bool is_visible_user(const ChatMessage& message) {
  if (message.role != ChatRole::user || has_error(message)) return false;
  for (const ContentBlock& block : message.content) {
    if (std::holds_alternative<TextBlock>(block) || std::holds_alternative<ImageBlock>(block)) return true;
  }
  return false;
}

// A reply made up only of tool calls or blank text does not count, so the search goes on to an
// older one.
bool is_visible_assistant(const ChatMessage& message) {
  if (message.role != ChatRole::assistant || has_error(message)) return false;
  for (const ContentBlock& block : message.content) {
    const auto* text = std::get_if<TextBlock>(&block);
    if (text && !core::is_blank(text->text)) return true;
  }
  return false;
}

// Index of the newest message before `end` that `visible` accepts.
template <class Visible>
std::optional<std::size_t> newest_before(const std::vector<ChatMessage>& messages, std::size_t end, Visible visible) {
  // The test comes before the decrement, so the first index read is end - 1 and an `end` of 0
  // reads nothing, although the index is unsigned.
  for (std::size_t i = end; i-- > 0;) {
    if (visible(messages[i])) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> find_target(const std::vector<ChatMessage>& messages, Target target) {
  // For user, assistant, user, assistant at indexes 0 to 3, current is 2, the previous user
  // message is 0 and the previous assistant message is 1. The reply at 3 is newer than the current
  // user message and is not considered.
  const auto current = newest_before(messages, messages.size(), is_visible_user);
  if (!current) return std::nullopt;
  switch (target) {
    case Target::current_user: return current;
    case Target::previous_user: return newest_before(messages, *current, is_visible_user);
    case Target::previous_assistant: return newest_before(messages, *current, is_visible_assistant);
  }
  return std::nullopt;
}

agent::ToolResult result_of(orvane::json::Value output, std::string summary) {
  agent::ToolResult result;
  result.title = "消息时间";
  result.output = orvane::json::write_pretty(output);
  result.preview = std::move(summary);
  return result;
}

agent::ToolResult describe(const std::vector<ChatMessage>& messages, std::string_view target_name, Target target) {
  const auto found = find_target(messages, target);
  if (!found) {
    return result_of({{"found", false},
                      {"reason", "No matching visible message exists in the current chat."},
                      {"target", target_name}},
                     "未找到对应消息");
  }
  const ChatMessage& message = messages[*found];
  // Both bounds are valid times. The check comes before the conversion to a calendar time, and the
  // answer still names the message found.
  if (message.timestamp < kEarliestMs || message.timestamp > kLatestMs) {
    return result_of({{"found", false},
                      {"message_id", message.id},
                      {"reason", "The matching message has no valid stored timestamp."},
                      {"target", target_name}},
                     "消息时间无效");
  }
  // The offset the zone's rules give for that moment, not today's.
  const PromptDateTime time =
      prompt_datetime_at(std::chrono::system_clock::time_point(std::chrono::milliseconds(message.timestamp)));
  // The role also decides what the time means: when a user message was submitted, or when an
  // assistant reply was completed.
  const bool from_user = message.role == ChatRole::user;
  return result_of({{"found", true},
                    {"local_datetime", local_rfc3339(time)},
                    {"message_id", message.id},
                    {"rendered_in_current_system_timezone", true},
                    {"role", from_user ? "user" : "assistant"},
                    {"target", target_name},
                    {"timestamp_semantics", from_user ? "user_submitted_at" : "assistant_completed_at"},
                    {"timezone_abbreviation", time.zone_text},
                    {"unix_ms", message.timestamp},
                    {"utc_datetime", utc_rfc3339(time)},
                    {"utc_offset", time.zone_text}},
                   summary_time(time));
}

agent::ToolExecution run(ChatSessionStore* sessions, orvane::json::Value arguments,
                         std::shared_ptr<agent::ToolContext> context) {
  // find is called on an object only; other arguments get end() and are refused by the test below.
  const auto given = arguments.is_object() ? arguments.find("target") : arguments.end();
  if (!arguments.is_object() || given == arguments.end() || !given->is_string()) {
    co_return std::unexpected("target is required");
  }
  const std::string target_name = given->get<std::string>();
  // `known` points into the constant table, so it stays valid across the wait for the load.
  const auto known = std::ranges::find(kTargets, std::string_view(target_name), &TargetName::name);
  if (known == kTargets.end()) co_return std::unexpected("unsupported message-time target: " + target_name);

  // Owns a copy of the directory and a plain pointer to the store, so nothing in it refers to this
  // coroutine's locals. Without a context the path is empty.
  auto load = [sessions, config_dir = context ? context->data_dir : std::filesystem::path()] {
    return sessions->load_current_chat_session(config_dir).messages;
  };
  auto messages = co_await agent::run_blocking_step(std::move(load), "conversation_message_time");
  if (!messages) co_return std::unexpected(messages.error());
  co_return describe(*messages, target_name, known->target);
}

}  // namespace conversation_message_time

std::shared_ptr<const agent::AgentTool> make_conversation_message_time_tool(ChatSessionStore& sessions) {
  // Takes the store's address, so copies of the body refer to the same store. The arguments are
  // moved into run, whose coroutine frame then owns them.
  auto body = [sessions = &sessions](orvane::json::Value arguments, std::shared_ptr<agent::ToolContext> context) {
    return conversation_message_time::run(sessions, std::move(arguments), std::move(context));
  };
  return agent::make_declared_tool(agent::conversation_message_time_tool_definition(), std::move(body));
}

}  // namespace orvane::chat
