#pragma once
// Hints that let the provider reuse the cached prefix of a conversation from
// one request of the session to the next, in the form its table entry takes.
// Pure; any thread.
#include <string_view>
#include <vector>

#include "json/value.h"

namespace orvane::chat {

enum class PromptCacheStyle { markers, cache_key, gemini };

PromptCacheStyle prompt_cache_style(std::string_view provider_id);

// {"type": "ephemeral"}, fresh for every place that gets one.
orvane::json::Value ephemeral_cache_control();

// Marks the conversation of a request in place, which is all of the hints a
// request carries: the chat sends only its messages, so a cache key or the
// markers of the tools and the system prompt would never reach the provider.
// Markers go on the last user message; the other styles change nothing.
void apply_prompt_caching(std::string_view provider_id, std::vector<orvane::json::Value>& messages);

}  // namespace orvane::chat
