#pragma once
// What one model call of the chat cost, estimated from a small table of
// provider and model families; absent for every other pair. Pure.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane::chat {

std::optional<double> estimate_llm_cost(std::string_view provider_id, std::string_view model, std::uint64_t input_tokens,
                                        std::uint64_t output_tokens, std::optional<std::uint64_t> cache_read_tokens,
                                        std::optional<std::uint64_t> cache_write_tokens);

}  // namespace orvane::chat
