#pragma once
// The output-token ceiling every request body of the agent asks for, by the
// wire format and the model id (lower-cased, substring tests).
#include <cstdint>
#include <string_view>

namespace orvane::agent {

// Chat Completions and Responses: 16384 for the larger OpenAI families, else 8192.
std::uint32_t openai_output_token_limit(std::string_view model);
// 16384 for Claude 4 and 3.5, else 8192.
std::uint32_t anthropic_output_token_limit(std::string_view model);
// 32768 for Gemini 3 Pro, else 8192.
std::uint32_t gemini_output_token_limit(std::string_view model);
// The ceiling of the wire format of the provider's entry.
std::uint32_t default_output_token_limit(std::string_view provider_id, std::string_view model);

}  // namespace orvane::agent
