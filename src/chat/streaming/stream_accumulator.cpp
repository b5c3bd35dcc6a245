/*
 * Builds one streamed Chat Completions answer piece by piece and turns it into the body a
 * non-streamed answer has. A chunk overwrites single values such as the id, usage and finish
 * reason, but appends to the text, reasoning and call arguments, so chunks must be applied in
 * arrival order. After each one the caller gets views into the accumulator. Call arguments are
 * checked as JSON only at assembly, because a single fragment need not be valid by itself.
 */
#include "chat/streaming/stream_accumulator.h"

#include "core/text.h"
#include "json/read_write.h"

namespace orvane::chat {

namespace stream_accumulator {

using orvane::json::Value;

constexpr std::string_view kFallbackCallId = "call_stream_fallback";
constexpr std::string_view kFallbackToolName = "unknown_tool";

const std::string* string_member(const Value& value, std::string_view key) {
  const Value* found = orvane::json::find_member(value, key);
  return found && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// A blank value counts as missing: an id of "" or "  " gives the fallback, just as no id does.
std::string chosen(const std::optional<std::string>& received, std::string_view fallback) {
  return received && !core::is_blank(*received) ? *received : std::string(fallback);
}

// Recurses through nested lists and objects and joins without a separator: {"summary": [{"text":
// "a"}, {"text": "b"}]} gives "ab". Numbers, booleans and null add nothing.
void append_reasoning_text(const Value& value, std::string& out) {
  switch (value.type()) {
    case Value::value_t::string:
      out += value.get_ref<const std::string&>();
      return;
    case Value::value_t::array:
      for (const Value& element : value) append_reasoning_text(element, out);
      return;
    case Value::value_t::object:
      for (const char* key : {"text", "content", "reasoning", "summary"}) {
        if (const Value* member = orvane::json::find_member(value, key)) append_reasoning_text(*member, out);
      }
      return;
    default:
      return;
  }
}

// The index ties the fragments of one call together: id and name are replaced when given,
// arguments grow. Fragments {"a" and :1} under index 1 become {"a":1}.
void apply_tool_call_delta(ChatStreamAccumulator& accumulator, const Value& delta) {
  std::uint64_t index = 0;
  if (const Value* given = orvane::json::find_member(delta, "index")) {
    // A missing, negative or fractional index leaves 0, so the fragment goes to the first call.
    if (given->is_number_unsigned() || (given->is_number_integer() && given->get<std::int64_t>() >= 0)) {
      index = given->get<std::uint64_t>();
    }
  }
  StreamedToolCall& call = accumulator.tool_calls[index];
  if (const std::string* id = string_member(delta, "id")) call.id = *id;
  if (const Value* function = orvane::json::find_member(delta, "function")) {
    if (const std::string* name = string_member(*function, "name")) call.name = *name;
    if (const std::string* arguments = string_member(*function, "arguments")) call.arguments += *arguments;
  }
}

}  // namespace stream_accumulator

std::optional<StreamSnapshot> snapshot_of(const ChatStreamAccumulator& accumulator) {
  if (accumulator.text.empty() && accumulator.reasoning.empty() && !accumulator.has_tool_calls()) return std::nullopt;
  return StreamSnapshot{accumulator.text, accumulator.reasoning, accumulator.has_tool_calls()};
}

std::string reasoning_text_of(const orvane::json::Value& value) {
  std::string out;
  stream_accumulator::append_reasoning_text(value, out);
  return out;
}

std::optional<StreamSnapshot> parse_chat_completions_chunk(ChatStreamAccumulator& accumulator,
                                                           const orvane::json::Value& chunk) {
  using namespace stream_accumulator;
  if (const std::string* id = string_member(chunk, "id")) accumulator.response_id = *id;
  // A null usage must not wipe out one received earlier.
  if (const Value* usage = orvane::json::find_member(chunk, "usage"); usage && !usage->is_null()) {
    accumulator.usage = *usage;
  }
  const Value* choices = orvane::json::find_member(chunk, "choices");
  if (choices && choices->is_array() && !choices->empty()) {
    const Value& choice = choices->front();
    if (const std::string* reason = string_member(choice, "finish_reason")) accumulator.finish_reason = *reason;
    if (const Value* delta = orvane::json::find_member(choice, "delta")) {
      if (const std::string* content = string_member(*delta, "content")) accumulator.append_text(*content);
      // The first member that yields text wins, so reasoning sent under two names in one delta is
      // not added twice. An empty one is passed over, and the next name gets its turn.
      for (const char* key : {"reasoning_content", "reasoning", "reasoning_details"}) {
        const Value* member = orvane::json::find_member(*delta, key);
        if (!member) continue;
        std::string text = reasoning_text_of(*member);
        if (text.empty()) continue;
        accumulator.reasoning += text;
        break;
      }
      if (const Value* calls = orvane::json::find_member(*delta, "tool_calls"); calls && calls->is_array()) {
        for (const Value& call : *calls) apply_tool_call_delta(accumulator, call);
      }
    }
  }
  return snapshot_of(accumulator);
}

Result<orvane::json::Value> assemble_chat_completions_stream(ChatStreamAccumulator accumulator) {
  using namespace stream_accumulator;
  Value message = {{"role", "assistant"}};
  message["content"] = accumulator.text.empty() ? Value(nullptr) : Value(std::move(accumulator.text));
  if (!accumulator.reasoning.empty()) message["reasoning_content"] = std::move(accumulator.reasoning);
  if (!accumulator.tool_calls.empty()) {
    Value calls = Value::array();
    // The map is ordered by index, so calls come out ascending even if their fragments arrived in
    // another order.
    for (auto& [index, call] : accumulator.tool_calls) {
      // Parsed only as a check; the body carries the arguments as the text received, not as a JSON
      // value.
      if (auto checked = orvane::json::parse(call.arguments); !checked) {
        return fail("Chat streaming tool arguments JSON parse failed: " + checked.error());
      }
      calls.push_back({{"id", chosen(call.id, kFallbackCallId)},
                       {"type", "function"},
                       {"function", {{"name", chosen(call.name, kFallbackToolName)}, {"arguments", std::move(call.arguments)}}}});
    }
    message["tool_calls"] = std::move(calls);
  }
  // The loop above empties the argument strings but leaves the map entries, so the test for calls
  // still holds here.
  const std::string finish_reason =
      accumulator.finish_reason.value_or(accumulator.tool_calls.empty() ? "stop" : "tool_calls");
  return Value{{"id", accumulator.response_id.value_or("chatcmpl_stream")},
               {"object", "chat.completion"},
               {"choices", Value::array({{{"index", 0}, {"message", std::move(message)}, {"finish_reason", finish_reason}}})},
               {"usage", accumulator.usage ? std::move(*accumulator.usage) : Value(nullptr)}};
}

std::string truncate_error_detail(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  // Works on decoded characters, not bytes: bytes 0x80 to 0x9F also occur inside ordinary
  // multi-byte UTF-8 characters and would be taken for controls. "a\r\nb" becomes "a \nb".
  for (const char32_t c : core::decode_chars(text)) {
    const bool control = (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F);
    core::append_utf8(cleaned, control ? U' ' : c);
  }
  return core::truncate_chars(cleaned, 500);
}

}  // namespace orvane::chat
