/*
 * Walks the conversation once by role, collecting the system text apart and turning the other
 * messages into Anthropic turns. Tool results are gathered into a user message, and assistant
 * turns become text and tool_use blocks. The cache mark on the opening image is set after the
 * walk, when the message list is complete. The system blocks, messages and converted tools are
 * then put into one request body.
 */
#include "agent/wire/anthropic_body.h"

#include <string>

#include "agent/wire/anthropic_content.h"
#include "agent/wire/content_text.h"
#include "agent/wire/output_limits.h"
#include "agent/wire/tool_arguments.h"
#include "agent/wire/tool_schema.h"
#include "ai/wire/answer_json.h"
#include "ai/wire/anthropic_wire.h"

namespace orvane::agent {

namespace anthropic_body_detail {

constexpr double kTemperature = 0.5;
const json::Value::json_pointer kFunctionName("/function/name");

json::Value cache_mark() { return {{"type", "ephemeral"}}; }

using ai::wire::has_type;

// A missing string becomes "", so the block still has its key.
std::string text_or_empty(const std::string* text) { return text ? *text : std::string(); }

json::Value converted_content(const json::Value& message) {
  const json::Value* content = json::find_member(message, "content");
  return content ? content_to_anthropic_blocks(*content) : json::Value("");
}

// Into the user message that already gathers this turn's results, or a new one.
void add_tool_result(const json::Value& message, json::Value& messages) {
  // The call id ties the result to the tool_use block with the same id that add_assistant wrote.
  // Absent content is sent as "".
  json::Value block = {{"type", "tool_result"},
                       {"tool_use_id", text_or_empty(json::find_string(message, "tool_call_id"))},
                       {"content", converted_content(message)}};
  if (!messages.empty()) {
    json::Value& last = messages.back();
    json::Value& content = last["content"];
    // Only the last message is looked at, and it must already hold a tool_result. Two tool
    // messages in a row thus share one user message, while an ordinary user message or an
    // assistant turn between them starts a new one. Anthropic expects the results for one
    // assistant turn together in the next user message.
    if (last["role"] == "user" && content.is_array()) {
      for (const auto& existing : content) {
        if (!has_type(existing, "tool_result")) continue;
        // The push can reallocate the array being iterated, so the function must return at once
        // and not go on with the loop.
        content.push_back(std::move(block));
        return;
      }
    }
  }
  messages.push_back({{"role", "user"}, {"content", json::Value::array({std::move(block)})}});
}

// Text goes before the tool_use blocks. The arguments are parsed, because Anthropic takes "input"
// as JSON and not as a string of JSON.
void add_assistant(const json::Value& message, json::Value& messages) {
  json::Value blocks = json::Value::array();
  if (const std::string* text = json::find_string(message, "content"); text && !text->empty()) {
    blocks.push_back({{"type", "text"}, {"text", *text}});
  }
  if (const json::Value* calls = json::find_member(message, "tool_calls"); calls && calls->is_array()) {
    for (const auto& call : *calls) {
      blocks.push_back({{"type", "tool_use"},
                        {"id", text_or_empty(json::find_string(call, "id"))},
                        {"name", text_or_empty(json::find_string_at(call, kFunctionName))},
                        {"input", parse_tool_arguments(call, "Claude")}});
    }
  }
  // A turn with neither text nor calls would have an empty content array, so it is left out.
  if (!blocks.empty()) messages.push_back({{"role", "assistant"}, {"content", std::move(blocks)}});
}

// The opening user message with a screenshot is the conversation's stable
// prefix: its last block marks the end of what the cache may keep.
void mark_opening_image(json::Value& messages) {
  if (messages.empty()) return;
  json::Value& first = messages.front();
  json::Value& content = first["content"];
  // The mark is added as a key of the last block, so that block must be an object. String content
  // and an empty array leave the message unmarked.
  if (first["role"] != "user" || !content.is_array() || content.empty() || !content.back().is_object()) return;
  for (const auto& block : content) {
    if (!has_type(block, "image")) continue;
    // The image may stand anywhere, but the mark goes on the last block: for [image, text] it is
    // the text block that is marked, and the cached prefix covers both.
    content.back()["cache_control"] = cache_mark();
    return;
  }
}

}  // namespace anthropic_body_detail

json::Value build_anthropic_messages_body(std::span<const json::Value> conversation,
                                          std::span<const json::Value> tools, std::string_view model) {
  using namespace anthropic_body_detail;
  std::string system;
  json::Value messages = json::Value::array();
  for_each_role(
      conversation,
      [&](const json::Value& message) {
        // A later system message replaces an earlier one, and one whose content is no string
        // changes nothing.
        if (const std::string* text = json::find_string(message, "content")) system = *text;
      },
      [&](const json::Value& message) {
        messages.push_back(ai::wire::anthropic_message("user", converted_content(message)));
      },
      [&](const json::Value& message) { add_tool_result(message, messages); },
      [&](const json::Value& message) { add_assistant(message, messages); });
  mark_opening_image(messages);

  json::Value system_blocks = json::Value::array();
  // Without system text the array stays empty and carries no mark.
  if (!system.empty()) {
    system_blocks.push_back(ai::wire::anthropic_text_block(system));
    system_blocks.back()["cache_control"] = cache_mark();
  }
  json::Value body = ai::wire::anthropic_body({model, kTemperature, anthropic_output_token_limit(model)},
                                              std::move(system_blocks), std::move(messages));
  json::Value declared = json::Value::array();
  for (std::size_t i = 0; i < tools.size(); ++i) {
    // The index and the count let the converter recognise the last declaration, which carries the
    // tools' cache mark. A tool that does not convert is left out.
    if (auto converted = tools_to_anthropic(tools[i], i, tools.size())) declared.push_back(std::move(*converted));
  }
  if (!declared.empty()) body["tools"] = std::move(declared);
  return body;
}

}  // namespace orvane::agent
