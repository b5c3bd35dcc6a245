/*
 * Builds the JSON body of a correction request from a ProviderCall. The entry's wire format picks
 * a builder, which makes a single turn with the wire helpers and, when use_function_call is set,
 * adds the correction tool and a tool choice. The entry's own hook and the service tier come last,
 * on the finished body. No state is kept between calls.
 */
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

// The system prompt and the user message as one turn of the wire, without an image.
wire::BodyFrame frame(const ProviderCall& call) {
  return {call.request.model, static_cast<double>(call.temperature), call.max_output_tokens};
}

// Takes a wire builder callable with a frame, system prompt, user text and optional image, so the
// formats share one argument order.
template <class SingleTurn>
json single_turn(SingleTurn&& body, const ProviderCall& call) {
  return body(frame(call), call.system_prompt, call.user_message, std::nullopt);
}

// Both messages as a list of one text part.
json parts_form_body(const ProviderCall& call) {
  auto message = [](std::string_view role, std::string_view text) {
    return wire::chat_completions_message(role, json::array({wire::chat_completions_text_part(text)}));
  };
  return wire::chat_completions_body(
      frame(call), json::array({message("system", call.system_prompt), message("user", call.user_message)}));
}

// The tool in the flat form, forced by name.
json responses_body(const ProviderCall& call) {
  json body = single_turn(wire::responses_single_turn_body, call);
  if (call.use_function_call) {
    body["tools"] = json::array({wire::responses_tool(correction_tool_function())});
    // The name sits at the top level here, while Chat Completions nests it under "function".
    body["tool_choice"] = {{"type", "function"}, {"name", kCorrectionToolName}};
  }
  return body;
}

// The tool with an input schema, forced by name.
json anthropic_body(const ProviderCall& call) {
  json body = single_turn(wire::anthropic_single_turn_body, call);
  if (call.use_function_call) {
    body["tools"] = json::array({wire::anthropic_tool(correction_tool_function())});
    body["tool_choice"] = {{"type", "tool"}, {"name", kCorrectionToolName}};
  }
  return body;
}

// The tool as a function declaration that must be called.
json gemini_body(const ProviderCall& call) {
  json body = single_turn(wire::gemini_single_turn_body, call);
  if (call.use_function_call) {
    body["tools"] = wire::gemini_tools(json::array({correction_tool_function()}));
    // Mode ANY makes the model call a function, and the one allowed name leaves it no other
    // choice.
    body["toolConfig"] = {
        {"functionCallingConfig", {{"mode", "ANY"}, {"allowedFunctionNames", json::array({kCorrectionToolName})}}}};
  }
  return body;
}

}  // namespace correction_body_parts

nlohmann::json chat_completions_body(const ProviderCall& call, MessageForm form, ToolChoice choice) {
  using namespace correction_body_parts;
  // Returns before form and choice are read, so an entry's parts form and tool choice matter only
  // with the function call on.
  if (!call.use_function_call) return single_turn(wire::chat_completions_single_turn_body, call);
  json body = form == MessageForm::parts ? parts_form_body(call)
                                         : single_turn(wire::chat_completions_single_turn_body, call);
  body["tools"] = json::array({wire::chat_completions_tool(correction_tool_function())});
  if (choice == ToolChoice::forced) {
    body["tool_choice"] = {{"type", "function"}, {"function", {{"name", kCorrectionToolName}}}};
  } else {
    // With "auto" the model may answer in plain text, so a reply need not hold a tool call.
    body["tool_choice"] = "auto";
  }
  return body;
}

nlohmann::json correction_body(const LanguageModelProvider& entry, const ProviderCall& call) {
  nlohmann::json body;
  // There is no default case: a wire format without its own case would leave body null for the
  // steps below.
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
  // Must follow the builders, as a hook may remove what they set: Azure OpenAI's erases "model",
  // which its URL already names as the deployment.
  if (entry.correction.shape_body) entry.correction.shape_body(body, call);
  if (entry.sends_service_tier) apply_fast_service_tier(body, call.request.service_tier);
  return body;
}

}  // namespace orvane::ai
