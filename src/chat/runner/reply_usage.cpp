/*
 * Gathers token counts, cache counts, credits and estimated cost from one model answer into the
 * usage record of a chat reply.
 */
#include "chat/runner/reply_usage.h"

#include "chat/cost.h"
#include "chat/wire/answer_readers.h"

namespace orvane::chat {

TokenUsage chat_reply_usage(const agent::ModelAnswer& answer, std::string_view model, std::uint64_t elapsed_ms) {
  const auto [input, output] = agent::extract_agent_usage_tokens(answer);
  const ChatCacheUsage cache = chat_cache_usage_tokens(answer.body);
  // The price lookup uses the provider named by the answer but the model named by the caller, so
  // the two must belong together.
  return TokenUsage{.input = input,
                    .output = output,
                    .cache_read = cache.cache_read_tokens,
                    .cache_write = cache.cache_write_tokens,
                    .cost = estimate_llm_cost(answer.provider_id, model, input, output, cache.cache_read_tokens,
                                              cache.cache_write_tokens),
                    .credits = agent::usage_credits(answer),
                    .elapsed_ms = elapsed_ms};
}

}  // namespace orvane::chat
