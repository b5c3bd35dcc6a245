#pragma once
// The output-token ceiling every request body of the agent asks for, by the
// wire format of the provider's entry and the model id.
#include <cstdint>
#include <string_view>

namespace orvane::agent {

// 8192 by default; 16384 for the larger OpenAI and Claude families; 32768 for Gemini 3 Pro.
std::uint32_t default_output_token_limit(std::string_view provider_id, std::string_view model);

}  // namespace orvane::agent
