/*
 * Builds a Chat Completions request by copying each message with only the keys the wire knows,
 * then adding the output limit, the tools and the provider's own parameters. The provider entry is
 * looked up first, since one that speaks Responses is handed to the other builder before any work
 * is done here. The conversation itself is never changed, as the filtering works on copies.
 */
#include "agent/wire/chat_completions_body.h"

#include <array>

#include "agent/wire/output_limits.h"
#include "agent/wire/responses_body.h"
#include "ai/providers/provider_registry.h"
#include "ai/wire/chat_completions_wire.h"
#include "core/text.h"

namespace orvane::agent {

namespace chat_completions_body_detail {

constexpr double kTemperature = 0.5;
constexpr std::uint32_t kLongOutputTokens = 32768;

// What a Chat Completions server is told of a message and of a tool call;
// servers that check the message schema refuse any other key.
constexpr std::array<std::string_view, 5> kMessageWireKeys = {"role", "content", "tool_calls", "tool_call_id",
                                                              "reasoning_content"};
constexpr std::array<std::string_view, 4> kToolCallWireKeys = {"id", "type", "function", "extra_content"};

// Goes through the allowed keys and not through the object's own, so an unknown key cannot slip
// in. A key the object lacks is left out and not sent as null.
template <std::size_t N>
json::Value with_keys(const json::Value& object, const std::array<std::string_view, N>& keys) {
  json::Value out = json::Value::object();
  for (const auto key : keys) {
    if (const json::Value* member = json::find_member(object, key)) out[key] = *member;
  }
  return out;
}

// A tool message with role, content, tool_call_id and tool_name comes out without tool_name. A
// message that is no object is passed on unchanged.
json::Value wire_message(const json::Value& message) {
  if (!message.is_object()) return message;
  json::Value out = with_keys(message, kMessageWireKeys);
  if (const auto calls = out.find("tool_calls"); calls != out.end() && calls->is_array()) {
    for (auto& call : *calls) {
      // The calls are filtered too, which removes their provider_metadata. This overwrites the
      // calls in the copy, so the caller's conversation keeps the metadata.
      if (call.is_object()) call = with_keys(call, kToolCallWireKeys);
    }
  }
  return out;
}

std::uint32_t output_limit(const ai::LanguageModelProvider& entry, std::string_view provider_id,
                           std::string_view model, bool long_output) {
  // An entry may have no long_output_model test, so it is checked before it is called. The test
  // gets the model id trimmed and in lower case. If any condition fails, the ordinary limit for
  // the provider and model applies.
  if (long_output && entry.long_output_model &&
      entry.long_output_model(core::ascii_lower(core::trim_white_space(model)))) {
    return kLongOutputTokens;
  }
  return default_output_token_limit(provider_id, model);
}

}  // namespace chat_completions_body_detail

json::Value build_chat_completions_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                                        std::string_view model, std::string_view provider_id,
                                        const std::optional<std::string>& service_tier,
                                        const std::optional<config::OpenRouterRoutePreference>& openrouter_route,
                                        bool long_output) {
  using namespace chat_completions_body_detail;
  const ai::LanguageModelProvider& entry = ai::wire_provider(provider_id);
  // The service tier, the route and long_output have no effect on this path.
  if (entry.wire == ai::WireFormat::responses) return build_responses_body(conversation, tools, model);

  json::Value messages = json::Value::array();
  // The JSON type has no reserve of its own, so the space is reserved on the array inside it. Each
  // message gives exactly one entry.
  messages.get_ref<json::Value::array_t&>().reserve(conversation.size());
  for (const auto& message : conversation) messages.push_back(wire_message(message));
  json::Value body = ai::wire::chat_completions_body(
      {model, kTemperature, output_limit(entry, provider_id, model, long_output)}, std::move(messages));
  // With no tools the key is left out, as OpenAI refuses an empty "tools" array.
  if (!tools.empty()) body["tools"] = json::Value::array_t(tools.begin(), tools.end());
  // Shaping comes last because it works on the body with messages, limit and tools already in
  // place.
  ai::wire::shape_chat_completions_body(body, entry, model, service_tier, openrouter_route);
  return body;
}

}  // namespace orvane::agent
