/*
 * Each reader looks up the wire format of the answer's provider id and hands the parsed body to
 * the ai::wire reader for that format. Answer text, reasoning and tool calls are chosen by a
 * switch, while the token counts pass the format on to one shared reader. Credits and cache reads
 * look at the body alone, whatever the provider. No state is kept between calls.
 */
#include "agent/wire/answer_readers.h"

#include "ai/providers/provider_registry.h"
#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/gemini_wire.h"
#include "ai/wire/responses_wire.h"
#include "ai/wire/wire_usage.h"
#include "core/text.h"

namespace orvane::agent {

namespace answer_readers_detail {

using ai::WireFormat;

const json::Value::json_pointer kCredits("/usage/credits");

WireFormat wire_of(const ModelAnswer& answer) { return ai::wire_provider(answer.provider_id).wire; }

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace answer_readers_detail

// The Responses reader's optional is passed on as it is. The Anthropic and Gemini readers give a
// plain string, so an empty one has to be turned into none here.
std::optional<std::string> extract_agent_response_text(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  const json::Value& body = answer.body;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      return ai::wire::responses_answer_text(body);
    case WireFormat::anthropic:
      return non_empty(ai::wire::anthropic_answer_text(body));
    case WireFormat::gemini:
      return non_empty(ai::wire::gemini_answer_text(body));
    case WireFormat::chat_completions:
      break;
  }
  // Chat Completions leaves the switch and ends here. A null pointer and an empty string both give
  // none.
  const std::string* content = ai::wire::chat_completions_content(body);
  return content ? non_empty(*content) : std::nullopt;
}

std::optional<std::string> extract_reasoning_text(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  std::string text;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      text = ai::wire::responses_reasoning(answer.body);
      break;
    case WireFormat::anthropic:
      text = ai::wire::anthropic_reasoning(answer.body);
      break;
    case WireFormat::gemini:
      text = ai::wire::gemini_reasoning(answer.body);
      break;
    case WireFormat::chat_completions:
      text = ai::wire::chat_completions_reasoning(answer.body);
      break;
  }
  // Blank is stricter than empty: reasoning of "\n " counts as none.
  if (core::is_blank(text)) return std::nullopt;
  return text;
}

std::vector<ToolCall> parse_tool_calls(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      return ai::wire::responses_tool_calls(answer.body);
    case WireFormat::anthropic:
      return ai::wire::anthropic_tool_calls(answer.body);
    case WireFormat::gemini:
      return ai::wire::gemini_tool_calls(answer.body);
    case WireFormat::chat_completions:
      break;
  }
  return ai::wire::chat_completions_tool_calls(answer.body);
}

std::pair<std::uint64_t, std::uint64_t> extract_agent_usage_tokens(const ModelAnswer& answer) {
  // Without usage both counts are 0. With usage, a missing count alone becomes 0, so an output of
  // 12 without an input gives {0, 12}.
  const auto usage = ai::wire::read_wire_usage(answer.body, answer_readers_detail::wire_of(answer));
  if (!usage) return {0, 0};
  return {usage->input.value_or(0), usage->output.value_or(0)};
}

std::optional<double> usage_credits(const ModelAnswer& answer) {
  const json::Value* credits = json::find_pointer(answer.body, answer_readers_detail::kCredits);
  // A JSON string such as "0.5" is no number and gives none; an integer 2 is returned as 2.0.
  if (!credits || !credits->is_number()) return std::nullopt;
  return credits->get<double>();
}

std::uint64_t usage_cache_read_tokens(const ModelAnswer& answer) {
  return ai::wire::read_cache_usage(answer.body).read.value_or(0);
}

}  // namespace orvane::agent
