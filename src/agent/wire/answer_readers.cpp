#include "agent/wire/answer_readers.h"

#include "ai/providers/provider_registry.h"
#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/responses_wire.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace answer_readers_detail {

using ai::WireFormat;

const json::Value* at(const json::Value& value, const char* pointer) {
  const json::Value::json_pointer path(pointer);
  return value.contains(path) ? &value.at(path) : nullptr;
}

bool has_type(const json::Value& value, std::string_view type) {
  const std::string* found = json::find_string(value, "type");
  return found && *found == type;
}

bool is_thought(const json::Value& part) {
  const json::Value* thought = json::find_member(part, "thought");
  return thought && thought->is_boolean() && thought->get<bool>();
}

const json::Value& empty_array() {
  static const json::Value empty = json::Value::array();
  return empty;
}

// The array at `pointer`; an empty one when there is none.
const json::Value& array_at(const json::Value& value, const char* pointer) {
  const json::Value* found = at(value, pointer);
  return found && found->is_array() ? *found : empty_array();
}

WireFormat wire_of(const ModelAnswer& answer) { return ai::wire_provider(answer.provider_id).wire; }

std::uint64_t count_at(const json::Value& value, const char* pointer) {
  const json::Value* found = at(value, pointer);
  if (!found) return 0;
  if (found->is_number_unsigned()) return found->get<std::uint64_t>();
  if (found->is_number_integer() && found->get<std::int64_t>() >= 0) return found->get<std::uint64_t>();
  return 0;
}

// A count the answer does not report is 0.
std::pair<std::uint64_t, std::uint64_t> counts_or_zero(const std::optional<ai::wire::WireUsage>& usage) {
  if (!usage) return {0, 0};
  return {usage->input.value_or(0), usage->output.value_or(0)};
}

bool has_content(std::string_view text) { return !core::trim_white_space(text).empty(); }

std::optional<std::string> non_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The reasoning texts of the elements of `items` that `chosen` picks, read at `member`.
template <class Chosen>
std::string joined_values(const json::Value& items, std::string_view member, Chosen&& chosen) {
  std::string joined;
  for (const auto& item : items) {
    const json::Value* value = json::find_member(item, member);
    if (value && chosen(item)) joined += value_text(*value);
  }
  return joined;
}

std::optional<json::Value> gemini_metadata(const json::Value& part, const json::Value& call) {
  json::Value gemini = json::Value::object();
  if (const std::string* id = json::find_string(call, "id")) gemini["id"] = *id;
  if (const std::string* signature = json::find_string(part, "thoughtSignature")) gemini["thoughtSignature"] = *signature;
  if (gemini.empty()) return std::nullopt;
  return json::Value{{"gemini", std::move(gemini)}};
}

std::vector<ToolCall> gemini_calls(const json::Value& body) {
  std::vector<ToolCall> calls;
  const json::Value& parts = array_at(body, "/candidates/0/content/parts");
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const json::Value& part = parts[index];
    const json::Value* call = json::find_member(part, "functionCall");
    const std::string* name = call ? json::find_string(*call, "name") : nullptr;
    if (!name) continue;
    const json::Value* args = json::find_member(*call, "args");
    const std::string* id = json::find_string(*call, "id");
    calls.push_back({id ? *id : "gemini:" + *name + ":" + std::to_string(index), *name,
                     args ? *args : json::Value::object(), gemini_metadata(part, *call)});
  }
  return calls;
}

}  // namespace answer_readers_detail

std::string value_text(const json::Value& value) {
  if (value.is_string()) return value.get<std::string>();
  std::string joined;
  if (value.is_array()) {
    for (const auto& item : value) joined += value_text(item);
  } else if (value.is_object()) {
    for (const char* key : {"text", "content", "reasoning", "summary"}) {
      if (const json::Value* member = json::find_member(value, key)) joined += value_text(*member);
    }
  }
  return joined;
}

std::optional<std::string> extract_agent_response_text(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  const json::Value& body = answer.body;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      return ai::wire::responses_answer_text(body);
    case WireFormat::anthropic:
      return non_empty(ai::wire::anthropic_answer_text(body));
    case WireFormat::gemini: {
      const json::Value* parts = at(body, "/candidates/0/content/parts");
      if (!parts || !parts->is_array()) return std::nullopt;
      std::string joined;
      for (const auto& part : *parts) {
        const std::string* text = json::find_string(part, "text");
        if (!is_thought(part) && text) joined += *text;
      }
      return non_empty(std::move(joined));
    }
    case WireFormat::chat_completions:
      break;
  }
  const std::string* content = ai::wire::chat_completions_content(body);
  if (!content) return std::nullopt;
  return non_empty(*content);
}

std::optional<std::string> extract_reasoning_text(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  const json::Value& body = answer.body;
  std::string text;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      text = ai::wire::responses_reasoning(body);
      break;
    case WireFormat::anthropic:
      text = ai::wire::anthropic_reasoning(body);
      break;
    case WireFormat::gemini:
      text = joined_values(array_at(body, "/candidates/0/content/parts"), "text", is_thought);
      break;
    case WireFormat::chat_completions:
      text = ai::wire::chat_completions_reasoning(body);
      break;
  }
  if (!has_content(text)) return std::nullopt;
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
      return gemini_calls(answer.body);
    case WireFormat::chat_completions:
      break;
  }
  return ai::wire::chat_completions_tool_calls(answer.body);
}

std::pair<std::uint64_t, std::uint64_t> extract_agent_usage_tokens(const ModelAnswer& answer) {
  using namespace answer_readers_detail;
  const json::Value& body = answer.body;
  switch (wire_of(answer)) {
    case WireFormat::responses:
      return counts_or_zero(ai::wire::read_usage(body, ai::wire::kResponsesUsage));
    case WireFormat::anthropic:
      return counts_or_zero(ai::wire::read_usage(body, ai::wire::kAnthropicUsage));
    case WireFormat::gemini:
      return {count_at(body, "/usageMetadata/promptTokenCount"), count_at(body, "/usageMetadata/candidatesTokenCount")};
    case WireFormat::chat_completions:
      break;
  }
  return counts_or_zero(ai::wire::read_usage(body, ai::wire::kChatCompletionsUsage));
}

std::optional<double> usage_credits(const ModelAnswer& answer) {
  const json::Value* credits = answer_readers_detail::at(answer.body, "/usage/credits");
  if (!credits || !credits->is_number()) return std::nullopt;
  return credits->get<double>();
}

std::uint64_t usage_cache_read_tokens(const ModelAnswer& answer) {
  for (const char* pointer : {"/usage/cache_read_input_tokens", "/usage/prompt_tokens_details/cached_tokens",
                              "/usage/input_tokens_details/cached_tokens", "/usageMetadata/cachedContentTokenCount"}) {
    const json::Value* count = answer_readers_detail::at(answer.body, pointer);
    if (count == nullptr) continue;
    return count->is_number_unsigned() ? count->get<std::uint64_t>() : 0;
  }
  return 0;
}

}  // namespace orvane::agent
