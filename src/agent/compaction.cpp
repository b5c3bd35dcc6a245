/*
 * Shortens a conversation in four stages: test the thresholds, choose a split index, summarise the
 * messages between the first one and the split, and rebuild the list around that summary. The
 * model path and the extraction path read the same span, so a failed request costs a log line and
 * a plainer summary. The messages are only read until the summary is ready, because that span
 * points into them. Messages without a usable role or text add nothing to either kind of summary.
 */
#include "agent/compaction.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <utility>

#include "agent/context_window.h"
#include "agent/llm_client/llm_request.h"
#include "agent_records/log_target.h"
#include "agent/wire/answer_readers.h"
#include "core/text.h"
#include "log/log.h"
#include "net/error_redaction.h"

namespace orvane::agent {

namespace compaction_detail {

constexpr std::size_t kMemberMessageCount = 800;
// Must stay at least two above kRecentMessages. With 8 messages the split starts at 2, leaving
// index 1 to summarise; with fewer than 6 the unsigned subtraction that finds the split would
// wrap.
constexpr std::size_t kFewestMessages = 8;
constexpr std::size_t kRecentMessages = 6;
constexpr std::size_t kArgumentChars = 200;
constexpr std::size_t kTranscriptResultChars = 500;
constexpr std::size_t kFallbackTextChars = 300;
constexpr std::size_t kFallbackResultChars = 200;
constexpr std::string_view kAcknowledgement =
    "Understood. I have the context from our earlier conversation. Let me continue.";

const json::Value::json_pointer kFunctionName("/function/name");
const json::Value::json_pointer kFunctionArguments("/function/arguments");

const std::string* role_of(const json::Value& message) { return json::find_string(message, "role"); }

std::optional<std::string> text_of(const json::Value& message) {
  return message_content_text(json::find_member(message, "content"));
}

// Null also for a "tool_calls" that is not an array, so callers can loop over the result without
// checking its type.
const json::Value* calls_of(const json::Value& message) {
  const json::Value* calls = json::find_member(message, "tool_calls");
  return calls && calls->is_array() ? calls : nullptr;
}

// Meant for calls where at least one flag is set; with neither, it would still name the member
// threshold.
std::string_view reason(bool over, bool member) {
  if (over && member) return "token and member message-count thresholds";
  return over ? "token threshold" : "member message-count threshold";
}

// The summary the model writes, or why there is none.
boost::asio::awaitable<Result<std::string>> model_summary(const CompactionSummariser& summariser,
                                                           std::span<const json::Value> older) {
  // The old messages travel as text inside a single user message, so the model reads them as
  // material to summarise and not as turns to continue.
  const std::vector<json::Value> request_messages = {
      {{"role", "system"}, {"content", kCompactorPrompt}},
      {{"role", "user"}, {"content", format_transcript_for_summary(older)}}};
  const LlmRequest request{.messages = request_messages,
                           .base_url = summariser.base_url,
                           .model = summariser.model,
                           .provider = summariser.provider,
                           .api_key = summariser.api_key,
                           .openrouter_route = summariser.openrouter_route};
  auto answer = co_await send_llm_request(nullptr, request);
  if (!answer) co_return fail(std::move(answer.error()));
  auto text = extract_agent_response_text(*answer);
  if (!text) co_return fail("LLM returned empty summary");
  // Blank text counts as a failure like missing text, which sends the caller to the extraction
  // instead of replacing history with nothing.
  if (core::is_blank(*text)) co_return fail("LLM returned blank summary");
  log::info(kLogTarget, "[Compaction] LLM summary: {} chars from {} messages", core::count_chars(*text), older.size());
  co_return std::move(*text);
}

}  // namespace compaction_detail

boost::asio::awaitable<bool> compact_messages(std::vector<json::Value>& messages, std::string model,
                                              std::optional<CompactionSummariser> summariser) {
  using namespace compaction_detail;
  const std::uint64_t window = context_window_for_model(model);
  const std::uint64_t estimate = estimate_message_tokens(messages);
  // Integer arithmetic that rounds down: a window of 128000 gives a threshold of 76800, and one of
  // 8192 gives 4915.
  const bool over = estimate >= window * 60 / 100;
  // The count matters for member models only; other models are judged by the token estimate alone,
  // however many messages they hold.
  const bool member = is_member_flash_model(model) && messages.size() >= kMemberMessageCount;
  if (!over && !member) co_return false;
  log::info(kLogTarget, "[Compaction] Reached {}: {} estimated tokens (~{:.0f}% of {} limit), {} messages; compacting",
            reason(over, member), estimate, static_cast<double>(estimate) / static_cast<double>(window) * 100.0,
            window, messages.size());
  // A few very large messages can pass the token threshold and still end here. The caller gets
  // false, the same answer as below the threshold.
  if (messages.size() < kFewestMessages) {
    log::warn(kLogTarget, "[Compaction] Too few messages to compact ({})", messages.size());
    co_return false;
  }

  // The kept part never begins with a tool result, unless nothing older is left.
  std::size_t split = messages.size() - kRecentMessages;
  // A tool result must follow the assistant message that called the tool, so the split moves back
  // until the pair is together. With 20 messages it starts at 14; if 14 and 13 are tool results
  // and 12 is the assistant's call, it stops at 12 and 8 messages are kept.
  while (split > 1) {
    const std::string* role = role_of(messages[split]);
    if (!role || *role != "tool") break;
    --split;
  }
  // Starts at index 1 because the first message is kept as it is; a split of 1 makes the span
  // empty. The span views the caller's vector, so the vector must not change while the summary
  // request is suspended.
  const std::span<const json::Value> older(messages.data() + 1, split - 1);

  std::string summary;
  if (!summariser) {
    summary = extract_fallback_summary(older);
  } else if (auto written = co_await model_summary(*summariser, older)) {
    summary = std::move(*written);
  } else {
    // The provider's error text goes through redaction before it reaches the log.
    log::warn(kLogTarget, "[Compaction] LLM summarization failed, falling back to text extraction: {}",
              net::redact_provider_error(written.error()));
    summary = extract_fallback_summary(older);
  }

  // The caller's list changes only here, in one step.
  std::vector<json::Value> rebuilt;
  // The three extra places are for the first message, the summary and the acknowledgement: 20
  // messages split at 12 become 11.
  rebuilt.reserve(3 + messages.size() - split);
  rebuilt.push_back(std::move(messages.front()));
  rebuilt.push_back({{"role", "user"},
                     {"content", "[Earlier conversation summary]\n" + summary + "\n\n[Conversation continues below]"}});
  // Separates the summary, which has the user role, from a kept part that begins with a user
  // message, so that two user messages do not stand in a row.
  rebuilt.push_back({{"role", "assistant"}, {"content", kAcknowledgement}});
  // The moves empty the old elements, so `older` must not be read from here on.
  for (std::size_t i = split; i < messages.size(); ++i) rebuilt.push_back(std::move(messages[i]));
  messages = std::move(rebuilt);
  log::info(kLogTarget, "[Compaction] {} → {} estimated tokens ({} messages)", estimate,
            estimate_message_tokens(messages), messages.size());
  co_return true;
}

std::string format_transcript_for_summary(std::span<const json::Value> messages) {
  using namespace compaction_detail;
  std::vector<std::string> entries;
  for (const auto& message : messages) {
    const std::string* role = role_of(message);
    // Skips messages without a role string. Roles other than user, assistant and tool, such as
    // system, match no branch below and leave no entry either.
    if (!role) continue;
    const auto text = text_of(message);
    if (*role == "user") {
      if (text) entries.push_back("User: " + *text);
    } else if (*role == "assistant") {
      if (text) entries.push_back("Assistant: " + *text);
      if (const json::Value* calls = calls_of(message)) {
        for (const auto& call : *calls) {
          const std::string* name = json::find_string_at(call, kFunctionName);
          const std::string* arguments = json::find_string_at(call, kFunctionArguments);
          // A call with missing fields still gets an entry, as "?" or "{}", so the model sees that
          // a tool was used.
          entries.push_back(fmt::format("Assistant called tool: {}({})", name ? *name : std::string("?"),
                                        truncate_with_ellipsis(arguments ? *arguments : std::string("{}"), kArgumentChars)));
        }
      }
    } else if (*role == "tool" && text) {
      const std::string* tool_name = json::find_string(message, "tool_name");
      const std::size_t chars = core::count_chars(*text);
      // The full length is appended so the model knows how much was cut: a result of 1200
      // characters shows its first 500, then "...(1200 chars total)".
      const std::string shown = chars <= kTranscriptResultChars
                                    ? *text
                                    : fmt::format("{}...({} chars total)", core::truncate_chars(*text, kTranscriptResultChars), chars);
      entries.push_back(fmt::format("Tool result ({}): {}", tool_name ? *tool_name : std::string("tool"), shown));
    }
  }
  return fmt::format("{}", fmt::join(entries, "\n\n"));
}

std::string extract_fallback_summary(std::span<const json::Value> messages) {
  using namespace compaction_detail;
  std::vector<std::string> lines;
  for (const auto& message : messages) {
    const std::string* role = role_of(message);
    if (!role) continue;
    const auto text = text_of(message);
    if (*role == "user") {
      if (text) lines.push_back("- User: " + truncate_with_ellipsis(*text, kFallbackTextChars));
    } else if (*role == "assistant") {
      if (text) lines.push_back("- Assistant: " + truncate_with_ellipsis(*text, kFallbackTextChars));
      std::vector<std::string> names;
      if (const json::Value* calls = calls_of(message)) {
        for (const auto& call : *calls) {
          // Unlike the transcript, this leaves out calls without a name, and it drops the
          // arguments of the others.
          if (const std::string* name = json::find_string_at(call, kFunctionName)) names.push_back(*name);
        }
      }
      if (!names.empty()) lines.push_back(fmt::format("- Used tools: {}", fmt::join(names, ", ")));
    } else if (*role == "tool" && text) {
      lines.push_back("  Result: " + truncate_with_ellipsis(*text, kFallbackResultChars));
    }
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

// Accepts null for a message without content. Returning none for empty text spares the callers an
// empty line, for example for an assistant message that only calls tools.
std::optional<std::string> message_content_text(const json::Value* content) {
  if (!content) return std::nullopt;
  if (content->is_string()) {
    const auto& text = content->get_ref<const std::string&>();
    return text.empty() ? std::nullopt : std::optional(text);
  }
  if (!content->is_array()) return std::nullopt;
  // The views point into `content`, which stays unchanged until they are joined.
  std::vector<std::string_view> texts;
  for (const auto& part : *content) {
    const std::string* text = json::find_string(part, "text");
    if (text && !text->empty()) texts.push_back(*text);
  }
  if (texts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(texts, "\n"));
}

// The limit covers the text before the dots, so with a limit of 200 a longer text comes back as
// 203 characters.
std::string truncate_with_ellipsis(std::string_view text, std::size_t max_chars) {
  if (core::count_chars(text) <= max_chars) return std::string(text);
  return core::truncate_chars(text, max_chars) + "...";
}

}  // namespace orvane::agent
