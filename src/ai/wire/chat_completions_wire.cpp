/*
 * Builds a Chat Completions body, adapts it to one provider and reads the first choice of the
 * answer. The order matters: chat_completions_body writes the common members, and
 * shape_chat_completions_body then edits that finished object in place. The readers are
 * independent of each other and treat absent members as nothing. Tool calls come out in the
 * ToolCall form that the other wire formats also produce.
 */
#include "ai/wire/chat_completions_wire.h"

#include "ai/providers/provider_registry.h"
#include "ai/request_shaping.h"
#include "ai/wire/answer_json.h"
#include "json/read_write.h"

namespace orvane::ai::wire {

namespace chat_completions_wire_detail {

// The first three pointers start at the whole answer, the others at one element of "tool_calls".
const json::Value::json_pointer kMessage("/choices/0/message");
const json::Value::json_pointer kContent("/choices/0/message/content");
const json::Value::json_pointer kToolCalls("/choices/0/message/tool_calls");
const json::Value::json_pointer kFunctionName("/function/name");
const json::Value::json_pointer kFunctionArguments("/function/arguments");
const json::Value::json_pointer kSignature("/extra_content/thought_signature");
const json::Value::json_pointer kSignatureCamel("/extra_content/thoughtSignature");

// Looks for the snake case spelling first and for the camel case one only when that is absent, so
// a snake case value that is no string ends the search. Either spelling is stored as
// "thoughtSignature" beside the call's id, under "gemini".
std::optional<json::Value> gemini_signature_metadata(const json::Value& element, const std::string& id) {
  const json::Value* signature = json::find_pointer(element, kSignature);
  if (!signature) signature = json::find_pointer(element, kSignatureCamel);
  if (!signature || !signature->is_string()) return std::nullopt;
  return json::Value{{"gemini", {{"id", id}, {"thoughtSignature", *signature}}}};
}

}  // namespace chat_completions_wire_detail

json::Value chat_completions_body(const BodyFrame& frame, json::Value messages) {
  return {{"model", frame.model},
          {"messages", std::move(messages)},
          {"temperature", frame.temperature},
          {"max_tokens", frame.output_tokens}};
}

json::Value chat_completions_single_turn_body(const BodyFrame& frame, std::string_view system, std::string_view user_text,
                                              const std::optional<InlineImage>& image) {
  json::Value content = user_text;
  if (image) content = json::Value::array({chat_completions_text_part(user_text), chat_completions_image_part(data_url(*image))});
  return chat_completions_body(frame, json::Value::array({chat_completions_message("system", system),
                                                          chat_completions_message("user", std::move(content))}));
}

json::Value chat_completions_message(std::string_view role, json::Value content) {
  return {{"role", role}, {"content", std::move(content)}};
}

json::Value chat_completions_text_part(std::string_view text) { return {{"type", "text"}, {"text", text}}; }

json::Value chat_completions_image_part(std::string_view url) {
  return {{"type", "image_url"}, {"image_url", {{"url", url}}}};
}

json::Value chat_completions_tool(json::Value function) {
  return {{"type", "function"}, {"function", std::move(function)}};
}

void shape_chat_completions_body(json::Value& body, const LanguageModelProvider& entry, std::string_view model,
                                 const std::optional<std::string>& service_tier,
                                 const std::optional<config::OpenRouterRoutePreference>& route) {
  // Runs on the complete body because such a function may rename or clamp what is already there,
  // as apply_minimax_request_params does with "max_tokens" and the temperature. An entry without
  // one leaves the body alone.
  if (entry.request_params) entry.request_params(body, model);
  if (entry.sends_service_tier) apply_fast_service_tier(body, service_tier);
  // No flag of the entry guards this step; what happens here rests on `route`.
  openrouter_provider_routing(body, route);
}

const std::string* chat_completions_content(const json::Value& answer) {
  // Null means absent or not a string, which callers can tell from an empty text. The pointer
  // refers into `answer` and must not outlive it.
  return json::find_string_at(answer, chat_completions_wire_detail::kContent);
}

std::string chat_completions_reasoning(const json::Value& answer) {
  const json::Value* message = json::find_pointer(answer, chat_completions_wire_detail::kMessage);
  if (!message) return {};
  // These are alternatives, not parts to join: with "reasoning_content" empty and "reasoning"
  // holding "abc", the loop moves on and returns "abc".
  for (const char* member : {"reasoning_content", "reasoning", "reasoning_details"}) {
    const json::Value* found = json::find_member(*message, member);
    if (!found) continue;
    std::string text = value_text(*found);
    if (!text.empty()) return text;
  }
  return {};
}

std::vector<ToolCall> chat_completions_tool_calls(const json::Value& answer) {
  using namespace chat_completions_wire_detail;
  std::vector<ToolCall> calls;
  for (const auto& element : array_at(answer, kToolCalls)) {
    const std::string* id = json::find_string(element, "id");
    const std::string* name = json::find_string_at(element, kFunctionName);
    const std::string* arguments = json::find_string_at(element, kFunctionArguments);
    if (!id || !name || !arguments) continue;
    // The arguments arrive as JSON text inside a string. Text that does not parse drops the whole
    // call, where the Responses reader would put {} in its place.
    auto parsed = json::parse(*arguments);
    if (!parsed) continue;
    ToolCall call{*id, *name, std::move(*parsed), std::nullopt};
    // Metadata already on the element is taken whole, and the signature is then not looked up.
    if (const json::Value* own = json::find_member(element, "provider_metadata")) {
      call.provider_metadata = *own;
    } else {
      call.provider_metadata = gemini_signature_metadata(element, *id);
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

}  // namespace orvane::ai::wire
