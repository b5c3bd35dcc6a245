#include "ai/providers/correction_body.h"

#include <nlohmann/json.hpp>

#include "ai/request_shaping.h"
#include "ai/wire/anthropic_wire.h"
#include "ai/wire/chat_completions_wire.h"
#include "ai/wire/gemini_wire.h"
#include "ai/wire/responses_wire.h"

namespace orvane::ai {

namespace correction_body_parts {

using nlohmann::json;

json message(std::string_view role, std::string_view text, MessageForm form) {
  if (form == MessageForm::plain) return wire::chat_completions_message(role, text);
  return wire::chat_completions_message(role, json::array({wire::chat_completions_text_part(text)}));
}

wire::BodyFrame frame(const ProviderCall& call) {
  return {call.request.model, static_cast<double>(call.temperature), call.max_output_tokens};
}

// The system prompt as instructions, the user message as the one input
// message, the tool in the flat form.
json responses_body(const ProviderCall& call) {
  json body = wire::responses_body(
      frame(call), call.system_prompt,
      json::array({wire::responses_message("user", json::array({wire::responses_input_text(call.user_message)}))}));
  if (call.use_function_call) {
    body["tools"] = json::array({wire::responses_tool(correction_tool_function())});
    body["tool_choice"] = {{"type", "function"}, {"name", kCorrectionToolName}};
  }
  return body;
}

// The system prompt in its own member, the tool with an input schema.
json anthropic_body(const ProviderCall& call) {
  json body = wire::anthropic_body(frame(call), call.system_prompt,
                                   json::array({wire::anthropic_message("user", call.user_message)}));
  if (call.use_function_call) {
    body["tools"] = json::array({wire::anthropic_tool(correction_tool_function())});
    body["tool_choice"] = {{"type", "tool"}, {"name", kCorrectionToolName}};
  }
  return body;
}

// The generation settings by model, the tool as a forced function declaration.
json gemini_body(const ProviderCall& call) {
  json body = wire::gemini_body(
      frame(call), call.system_prompt,
      json::array({wire::gemini_content("user", json::array({wire::gemini_text_part(call.user_message)}))}));
  if (call.use_function_call) {
    body["tools"] = wire::gemini_tools(json::array({correction_tool_function()}));
    body["toolConfig"] = {
        {"functionCallingConfig", {{"mode", "ANY"}, {"allowedFunctionNames", json::array({kCorrectionToolName})}}}};
  }
  return body;
}

}  // namespace correction_body_parts

nlohmann::json chat_completions_body(const ProviderCall& call, MessageForm form, ToolChoice choice) {
  using correction_body_parts::message;
  using nlohmann::json;
  if (!call.use_function_call) form = MessageForm::plain;
  json body = wire::chat_completions_body(
      correction_body_parts::frame(call),
      json::array({message("system", call.system_prompt, form), message("user", call.user_message, form)}));
  if (call.use_function_call) {
    body["tools"] = json::array({wire::chat_completions_tool(correction_tool_function())});
    if (choice == ToolChoice::forced) {
      body["tool_choice"] = {{"type", "function"}, {"function", {{"name", kCorrectionToolName}}}};
    } else {
      body["tool_choice"] = "auto";
    }
  }
  return body;
}

nlohmann::json correction_body(const LanguageModelProvider& entry, const ProviderCall& call) {
  nlohmann::json body;
  switch (entry.wire) {
    case WireFormat::responses:
      body = correction_body_parts::responses_body(call);
      break;
    case WireFormat::anthropic:
      body = correction_body_parts::anthropic_body(call);
      break;
    case WireFormat::gemini:
      body = correction_body_parts::gemini_body(call);
      break;
    case WireFormat::chat_completions:
      body = chat_completions_body(call, entry.correction.messages, entry.correction.tool_choice);
      break;
  }
  if (entry.correction.shape_body) entry.correction.shape_body(body, call);
  if (entry.sends_service_tier) apply_fast_service_tier(body, call.request.service_tier);
  return body;
}

}  // namespace orvane::ai
