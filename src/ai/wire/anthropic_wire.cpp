/*
 * Builds Messages requests from small block builders and reads answers back from the "/content"
 * array. The single-turn builder wraps its text and picture into one user message and passes it to
 * anthropic_body, which lays out the top level. The readers walk the same array and pick blocks by
 * "type", so they can be called on one answer in any order.
 */
#include "ai/wire/anthropic_wire.h"

#include "ai/wire/answer_json.h"

namespace orvane::ai::wire {

namespace anthropic_wire_detail {

const json::Value::json_pointer kContent("/content");

}  // namespace anthropic_wire_detail

json::Value anthropic_body(const BodyFrame& frame, json::Value system, json::Value messages) {
  return {{"model", frame.model},
          {"system", std::move(system)},
          {"messages", std::move(messages)},
          {"temperature", frame.temperature},
          {"max_tokens", frame.output_tokens}};
}

json::Value anthropic_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                       const std::optional<InlineImage>& image) {
  json::Value content = user_text;
  // Plain text stays a bare string; an image turns the content into an array, with the text block
  // ahead of the picture.
  if (image) content = json::Value::array({anthropic_text_block(user_text), anthropic_image_block(image->media_type, image->data)});
  return anthropic_body(frame, system, json::Value::array({anthropic_message("user", std::move(content))}));
}

json::Value anthropic_message(std::string_view role, json::Value content) {
  return {{"role", role}, {"content", std::move(content)}};
}

json::Value anthropic_text_block(std::string_view text) { return {{"type", "text"}, {"text", text}}; }

json::Value anthropic_image_block(std::string_view media_type, std::string_view data) {
  return {{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", media_type}, {"data", data}}}};
}

json::Value anthropic_tool(const json::Value& function) {
  auto member = [&function](std::string_view name) {
    // A member the function lacks is sent as null under its key instead of being left out.
    const json::Value* found = json::find_member(function, name);
    return found ? *found : json::Value();
  };
  return {{"name", member("name")}, {"description", member("description")}, {"input_schema", member("parameters")}};
}

std::string anthropic_answer_text(const json::Value& answer) {
  return joined_texts(array_at(answer, anthropic_wire_detail::kContent),
                      [](const json::Value& block) { return has_type(block, "text"); });
}

std::string anthropic_reasoning(const json::Value& answer) {
  return joined_values(array_at(answer, anthropic_wire_detail::kContent), "thinking",
                       [](const json::Value& block) { return has_type(block, "thinking"); });
}

std::vector<ToolCall> anthropic_tool_calls(const json::Value& answer) {
  std::vector<ToolCall> calls;
  for (const auto& block : array_at(answer, anthropic_wire_detail::kContent)) {
    const std::string* id = json::find_string(block, "id");
    const std::string* name = json::find_string(block, "name");
    // An incomplete block is dropped and the loop goes on, so the result can be shorter than the
    // number of "tool_use" blocks.
    if (!has_type(block, "tool_use") || !id || !name) continue;
    const json::Value* input = json::find_member(block, "input");
    // Only a missing input becomes {}; one that is present is copied as it is, whatever its type.
    // This format attaches no provider metadata.
    calls.push_back({*id, *name, input ? *input : json::Value::object(), std::nullopt});
  }
  return calls;
}

}  // namespace orvane::ai::wire
