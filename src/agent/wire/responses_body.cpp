/*
 * Walks the conversation once by role and builds the flat "input" list of a Responses request,
 * while system texts are gathered as instructions. One message can give several items: an
 * assistant turn becomes its text and its calls, and a tool result with images is followed by a
 * user message. When a call carries recorded response items, these are sent back as they are in
 * place of rebuilt ones. Tools are converted at the end and also decide whether encrypted
 * reasoning is asked for.
 */
#include "agent/wire/responses_body.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "agent/wire/content_text.h"
#include "agent/wire/output_limits.h"
#include "agent/wire/tool_schema.h"
#include "ai/request_shaping.h"
#include "ai/wire/answer_json.h"
#include "ai/wire/responses_wire.h"
#include "core/text.h"
#include "json/read_write.h"

namespace orvane::agent {

namespace responses_body_detail {

constexpr double kTemperature = 0.5;

const json::Value::json_pointer kImageUrl("/image_url/url");
const json::Value::json_pointer kFunctionName("/function/name");
const json::Value::json_pointer kFunctionArguments("/function/arguments");
const json::Value::json_pointer kReplayItems("/provider_metadata/openai/response_items");

using ai::wire::responses_input_image;
using ai::wire::responses_input_text;
using ai::wire::responses_message;

using ai::wire::has_type;

// The message gets at least one part, with an empty text part as the last resort. Content that is
// neither string nor array is sent as compact JSON.
json::Value user_parts(const json::Value* content) {
  json::Value parts = json::Value::array();
  if (!content) {
    parts.push_back(responses_input_text(""));
  } else if (content->is_string()) {
    parts.push_back(responses_input_text(content->get<std::string>()));
  } else if (content->is_array()) {
    for (const auto& part : *content) {
      const std::string* text = json::find_string(part, "text");
      if (has_type(part, "image_url")) {
        // The URL goes out as it stands, so network URLs work here as well as data URLs. An image
        // part without a URL is dropped.
        if (const std::string* url = json::find_string_at(part, kImageUrl)) parts.push_back(responses_input_image(*url));
      } else if (has_type(part, "text")) {
        parts.push_back(responses_input_text(text ? *text : std::string()));
      } else if (text) {
        parts.push_back(responses_input_text(*text));
      }
    }
    if (parts.empty()) parts.push_back(responses_input_text(""));
  } else {
    parts.push_back(responses_input_text(json::write_compact(*content)));
  }
  return parts;
}

// The text the model reads as a tool's result: an array's text parts, or the
// whole array when they say nothing.
std::string tool_output(const json::Value* content) {
  if (!content) return {};
  if (content->is_string()) return content->get<std::string>();
  if (!content->is_array()) return json::write_compact(*content);
  std::string joined;
  bool first = true;
  for (const auto& part : *content) {
    const std::string* text = json::find_string(part, "text");
    // Stricter than content_text: a part counts only when its type is "text", so a text string in
    // another kind of part is not joined.
    if (!has_type(part, "text") || !text) continue;
    if (!first) joined += '\n';
    joined += *text;
    first = false;
  }
  return core::is_blank(joined) ? json::write_compact(*content) : joined;
}

// A tool result cannot hold images here: they follow it as a user message.
std::optional<json::Value> visual_follow_up(const json::Value& message, const std::string& call_id) {
  const json::Value* content = json::find_member(message, "content");
  if (!content || !content->is_array()) return std::nullopt;
  const std::string* tool_name = json::find_string(message, "tool_name");
  json::Value parts = json::Value::array();
  // The opening sentence names the tool and the call, as the images in a separate user message
  // would otherwise have no link to the result they belong to.
  parts.push_back(responses_input_text(fmt::format("Tool {} returned visual attachment(s) for call {}.",
                                         tool_name ? *tool_name : std::string("tool"), call_id)));
  for (const auto& part : *content) {
    const std::string* url = json::find_string_at(part, kImageUrl);
    if (has_type(part, "image_url") && url) parts.push_back(responses_input_image(*url));
  }
  // The opening sentence is the first part, so fewer than two parts means that no image was found
  // and no message is needed.
  if (parts.size() < 2) return std::nullopt;
  return responses_message("user", std::move(parts));
}

// Metadata that is no array counts as no replay. An empty array still counts as one and then adds
// nothing. The pointer leads into `call` and is valid only as long as that is unchanged.
const json::Value* replay_items(const json::Value& call) {
  const json::Value* items = json::find_pointer(call, kReplayItems);
  return items && items->is_array() ? items : nullptr;
}

void add_assistant(const json::Value& message, json::Value& input) {
  const json::Value* calls = json::find_member(message, "tool_calls");
  // From here on null stands for both missing and malformed calls.
  if (calls && !calls->is_array()) calls = nullptr;
  bool replays = false;
  if (calls) {
    // One call with recorded items is enough to hold back the text of the whole turn, so all calls
    // must be looked at before anything is written.
    for (const auto& call : *calls) replays = replays || replay_items(call) != nullptr;
  }
  // Replayed items already hold the assistant's own output message.
  if (!replays) {
    const auto text = content_text(json::find_member(message, "content"));
    // Blank text gives no message, but the calls below are still added.
    if (text && !core::is_blank(*text)) {
      input.push_back(responses_message("assistant", json::Value::array({{{"type", "output_text"}, {"text", *text}}})));
    }
  }
  if (!calls) return;
  for (const auto& call : *calls) {
    if (const json::Value* items = replay_items(call)) {
      // The recorded items take the place of this call, at its position in the list. Calls without
      // recorded items in the same turn are still rebuilt below.
      for (const auto& item : *items) input.push_back(item);
      continue;
    }
    const std::string* id = json::find_string(call, "id");
    const std::string* name = json::find_string_at(call, kFunctionName);
    // The id is what a function_call_output refers to and the name says what was called, so a call
    // lacking either is left out.
    if (!id || !name) continue;
    // The arguments stay a string of JSON on this wire and are not parsed. A call without them is
    // sent with "{}", the text of an empty object.
    const std::string* arguments = json::find_string_at(call, kFunctionArguments);
    input.push_back({{"type", "function_call"},
                     {"call_id", *id},
                     {"name", *name},
                     {"arguments", arguments ? *arguments : std::string("{}")}});
  }
}

}  // namespace responses_body_detail

json::Value build_responses_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                                 std::string_view model) {
  using namespace responses_body_detail;
  std::vector<std::string> instructions;
  json::Value input = json::Value::array();
  for_each_role(
      conversation,
      [&](const json::Value& message) {
        auto text = content_text(json::find_member(message, "content"));
        // All system messages are kept, not just the last: "A" and "B" become "A\n\nB". Blank ones
        // are skipped so that they leave no empty paragraphs.
        if (text && !core::is_blank(*text)) instructions.push_back(std::move(*text));
      },
      [&](const json::Value& message) {
        input.push_back(responses_message("user", user_parts(json::find_member(message, "content"))));
      },
      [&](const json::Value& message) {
        const std::string* call_id = json::find_string(message, "tool_call_id");
        // An output item must name its call, so a result without an id is skipped, along with its
        // images.
        if (!call_id) return;
        input.push_back({{"type", "function_call_output"},
                         {"call_id", *call_id},
                         {"output", tool_output(json::find_member(message, "content"))}});
        // The images come directly after the output they belong to.
        if (auto follow_up = visual_follow_up(message, *call_id)) input.push_back(std::move(*follow_up));
      },
      [&](const json::Value& message) { add_assistant(message, input); });

  // This needs a named variable: the body builder gets only a view of the text, so the string must
  // live until that call has returned.
  const std::string joined_instructions = fmt::format("{}", fmt::join(instructions, "\n\n"));
  json::Value body = ai::wire::responses_body(
      {model, kTemperature, openai_output_token_limit(model)},
      instructions.empty() ? std::nullopt : std::optional<std::string_view>(joined_instructions), std::move(input));
  const bool reasoning = ai::is_openai_reasoning_model(model);
  json::Value declared = json::Value::array();
  for (const auto& tool : tools) {
    // A tool that does not convert is left out, and the count of converted ones decides on the
    // keys below.
    if (auto converted = tools_to_responses(tool)) declared.push_back(std::move(*converted));
  }
  if (!declared.empty()) {
    body["tools"] = std::move(declared);
    // Asks a reasoning model to return its reasoning in encrypted form, so that it can be handed
    // back with the tool results of a later request. Without tools, or with another kind of model,
    // the key is not sent.
    if (reasoning) body["include"] = json::Value::array({"reasoning.encrypted_content"});
  }
  return body;
}

}  // namespace orvane::agent
