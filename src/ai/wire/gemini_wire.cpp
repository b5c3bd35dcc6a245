/*
 * Builds generateContent bodies and reads the parts of the first candidate. The model family's
 * temperature, output floor and thinking settings are worked out inside gemini_body, so callers
 * pass their plain BodyFrame values. The readers share one parts array: is_thought divides its
 * texts between answer and reasoning, and gemini_tool_calls picks out the function calls.
 */
#include "ai/wire/gemini_wire.h"

#include "ai/request_shaping.h"
#include "ai/wire/answer_json.h"

namespace orvane::ai::wire {

namespace gemini_wire_detail {

const json::Value::json_pointer kParts("/candidates/0/content/parts");

bool is_thought(const json::Value& part) {
  const json::Value* thought = json::find_member(part, "thought");
  // Only the boolean true marks a thought; a part with "thought" as a string or number counts as
  // answer text.
  return thought && thought->is_boolean() && thought->get<bool>();
}

// The id sits in the "functionCall" object but the signature on the part around it, hence both
// arguments. With neither there is no metadata at all, not an empty object.
std::optional<json::Value> call_metadata(const json::Value& part, const json::Value& call) {
  json::Value gemini = json::Value::object();
  if (const std::string* id = json::find_string(call, "id")) gemini["id"] = *id;
  if (const std::string* signature = json::find_string(part, "thoughtSignature")) gemini["thoughtSignature"] = *signature;
  if (gemini.empty()) return std::nullopt;
  return json::Value{{"gemini", std::move(gemini)}};
}

}  // namespace gemini_wire_detail

json::Value gemini_body(const BodyFrame& frame, std::string_view system, json::Value contents) {
  // The model name only selects the generation settings; the body itself does not carry it.
  return {{"contents", std::move(contents)},
          {"systemInstruction", {{"parts", json::Value::array({gemini_text_part(system)})}}},
          {"generationConfig",
           {{"temperature", gemini_temperature_for_model(frame.model, frame.temperature)},
            {"maxOutputTokens", gemini_min_output_tokens(frame.model, frame.output_tokens)},
            {"thinkingConfig", gemini_thinking_config(frame.model)}}}};
}

json::Value gemini_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                    const std::optional<InlineImage>& image) {
  // The content is an array of parts even for text alone, so an image is simply appended after it.
  json::Value parts = json::Value::array({gemini_text_part(user_text)});
  if (image) parts.push_back(gemini_inline_data_part(image->media_type, image->data));
  return gemini_body(frame, system, json::Value::array({gemini_content("user", std::move(parts))}));
}

json::Value gemini_content(std::string_view role, json::Value parts) {
  return {{"role", role}, {"parts", std::move(parts)}};
}

json::Value gemini_text_part(std::string_view text) { return {{"text", text}}; }

json::Value gemini_inline_data_part(std::string_view media_type, std::string_view data) {
  return {{"inlineData", {{"mimeType", media_type}, {"data", data}}}};
}

json::Value gemini_tools(json::Value function_declarations) {
  // array() is spelled out so that the result is [{"functionDeclarations": [...]}], a list holding
  // one object.
  return json::Value::array({{{"functionDeclarations", std::move(function_declarations)}}});
}

std::string gemini_answer_text(const json::Value& answer) {
  using namespace gemini_wire_detail;
  // Parts without a "text" string, such as a bare function call, add nothing here.
  return joined_texts(array_at(answer, kParts), [](const json::Value& part) { return !is_thought(part); });
}

std::string gemini_reasoning(const json::Value& answer) {
  using namespace gemini_wire_detail;
  return joined_values(array_at(answer, kParts), "text", is_thought);
}

std::vector<ToolCall> gemini_tool_calls(const json::Value& answer) {
  using namespace gemini_wire_detail;
  std::vector<ToolCall> calls;
  const json::Value& parts = array_at(answer, kParts);
  // The index counts every part, not just the calls: a text part followed by a call of "search"
  // without an id gives "gemini:search:1". Two calls of the same function in one answer therefore
  // get different made-up ids.
  for (std::size_t index = 0; index < parts.size(); ++index) {
    const json::Value& part = parts[index];
    const json::Value* call = json::find_member(part, "functionCall");
    const std::string* name = call ? json::find_string(*call, "name") : nullptr;
    if (!name) continue;
    const json::Value* args = json::find_member(*call, "args");
    const std::string* id = json::find_string(*call, "id");
    // A made-up id goes into the call only; the metadata holds just the id that the answer gave.
    calls.push_back({id ? *id : "gemini:" + *name + ":" + std::to_string(index), *name,
                     args ? *args : json::Value::object(), call_metadata(part, *call)});
  }
  return calls;
}

}  // namespace orvane::ai::wire
