/*
 * Builds Responses API requests and reads the typed items of an answer's "output" array.
 * responses_body writes the common members, then lets build_responses_options add those that
 * depend on the model. On the way back, message items give the answer text, reasoning items the
 * summaries, and function_call items the tool calls. Each tool call also takes along the output
 * items that led up to it, as provider metadata.
 */
#include "ai/wire/responses_wire.h"

#include "ai/request_shaping.h"
#include "ai/wire/answer_json.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::ai::wire {

namespace responses_wire_detail {

const json::Value::json_pointer kOutput("/output");

// A call's arguments: an object as it is, a string when it parses; else {}.
json::Value call_arguments(const json::Value* given) {
  if (given && given->is_string()) {
    // The parsed value is returned whatever its type, so "[1]" gives an array; text that does not
    // parse falls through to the {} below.
    if (auto parsed = json::parse(given->get_ref<const std::string&>())) return std::move(*parsed);
  } else if (given && given->is_object()) {
    return *given;
  }
  return json::Value::object();
}

}  // namespace responses_wire_detail

json::Value responses_body(const BodyFrame& frame, std::optional<std::string_view> instructions, json::Value input) {
  // The temperature is missing here on purpose: reasoning models must not get one, so the options
  // call below decides. With "store" false, a later turn cannot rely on the service having kept
  // this response.
  json::Value body = {{"model", frame.model},
                      {"input", std::move(input)},
                      {"max_output_tokens", frame.output_tokens},
                      {"store", false}};
  // Without instructions the key is left out, not sent as null.
  if (instructions) body["instructions"] = *instructions;
  build_responses_options(body, frame.model, frame.temperature, responses_reasoning_effort_for_model(frame.model));
  return body;
}

json::Value responses_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                       const std::optional<InlineImage>& image) {
  json::Value parts = json::Value::array({responses_input_text(user_text)});
  if (image) parts.push_back(responses_input_image(data_url(*image)));
  return responses_body(frame, system, json::Value::array({responses_message("user", std::move(parts))}));
}

json::Value responses_message(std::string_view role, json::Value parts) {
  return {{"type", "message"}, {"role", role}, {"content", std::move(parts)}};
}

json::Value responses_input_text(std::string_view text) { return {{"type", "input_text"}, {"text", text}}; }

json::Value responses_input_image(std::string_view url) {
  return {{"type", "input_image"}, {"image_url", url}, {"detail", "auto"}};
}

json::Value responses_tool(json::Value function) {
  // The type goes beside the name and parameters, not around a nested "function" object as in Chat
  // Completions.
  function["type"] = "function";
  return function;
}

std::vector<std::string> responses_output_text(const json::Value& output) {
  std::vector<std::string> texts;
  // Takes the output array itself, not the whole answer; anything else gives an empty list.
  if (!output.is_array()) return texts;
  for (const json::Value& item : output) {
    if (!has_type(item, "message")) continue;
    const json::Value* content = json::find_member(item, "content");
    if (!content || !content->is_array()) continue;
    for (const json::Value& part : *content) {
      const std::string* text = json::find_string(part, "text");
      if (has_type(part, "output_text") && text) texts.push_back(*text);
    }
  }
  return texts;
}

std::optional<std::string> responses_answer_text(const json::Value& answer) {
  // A top-level text that is not blank wins and is returned trimmed. Otherwise the message parts
  // are joined and returned with their outer white space kept.
  if (const std::string* top = json::find_string(answer, "output_text"); top && !core::is_blank(*top)) {
    return std::string(core::trim_white_space(*top));
  }
  std::string joined;
  for (const std::string& part : responses_output_text(array_at(answer, responses_wire_detail::kOutput))) joined += part;
  // Blank text counts as no answer, so a caller gets either visible text or nullopt.
  if (core::is_blank(joined)) return std::nullopt;
  return joined;
}

std::string responses_reasoning(const json::Value& answer) {
  return joined_values(array_at(answer, responses_wire_detail::kOutput), "summary",
                       [](const json::Value& item) { return has_type(item, "reasoning"); });
}

std::vector<ToolCall> responses_tool_calls(const json::Value& answer) {
  std::vector<ToolCall> calls;
  // Holds the reasoning and message items seen since the last accepted call. For reasoning, call
  // 1, call 2, the first call carries [reasoning, call 1] and the second [call 2]. Items after the
  // last call are dropped with this list.
  json::Value pending = json::Value::array();
  for (const auto& item : array_at(answer, responses_wire_detail::kOutput)) {
    if (has_type(item, "reasoning") || has_type(item, "message")) {
      pending.push_back(item);
      continue;
    }
    if (!has_type(item, "function_call")) continue;
    const json::Value* call_id = json::find_member(item, "call_id");
    // "id" stands in only when "call_id" is absent; a "call_id" of another type is not replaced
    // and the call is skipped.
    if (!call_id) call_id = json::find_member(item, "id");
    const std::string* name = json::find_string(item, "name");
    // Skipping leaves the pending items in place, so they go to the next accepted call.
    if (!call_id || !call_id->is_string() || !name) continue;
    json::Value arguments = responses_wire_detail::call_arguments(json::find_member(item, "arguments"));
    pending.push_back(item);
    calls.push_back({call_id->get<std::string>(), *name, std::move(arguments),
                     json::Value{{"openai", {{"response_items", std::move(pending)}}}}});
    // The list was moved into the call above; a fresh one keeps an item from being attached to two
    // calls.
    pending = json::Value::array();
  }
  return calls;
}

}  // namespace orvane::ai::wire
