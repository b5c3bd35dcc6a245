#pragma once
// What the agent takes out of a non-streamed model answer, in the wire format
// of the answer's provider entry: the answer text, the reasoning text, the
// tool calls with their provider metadata, the token counts and the credits.
// Pure and lenient: what is missing or of another type gives nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/wire/tool_types.h"
#include "ai/wire/answer_json.h"
#include "json/value.h"

namespace orvane::agent {

// One model answer: the provider id that chose the wire format and the parsed body.
struct ModelAnswer {
  std::string provider_id{};
  json::Value body{};
};

std::optional<std::string> extract_agent_response_text(const ModelAnswer& answer);
std::optional<std::string> extract_reasoning_text(const ModelAnswer& answer);
std::vector<ToolCall> parse_tool_calls(const ModelAnswer& answer);
// (input tokens, output tokens); a count that is no non-negative JSON integer is 0.
std::pair<std::uint64_t, std::uint64_t> extract_agent_usage_tokens(const ModelAnswer& answer);
std::optional<double> usage_credits(const ModelAnswer& answer);
// The first cache-read count the body holds (Anthropic's, Chat Completions',
// the Responses API's or Gemini's place); 0 when none does.
std::uint64_t usage_cache_read_tokens(const ModelAnswer& answer);

using ai::wire::value_text;

}  // namespace orvane::agent
