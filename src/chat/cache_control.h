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

// Marks `body` in place (the session id is the cache key); a body of another
// shape is left as it is.
void apply_prompt_caching(std::string_view provider_id, std::string_view cache_key, orvane::json::Value& body);

// The conversation's part of the same hints, for a request that sends only
// its messages: in place, as apply_prompt_caching marks a body's "messages".
void apply_prompt_caching_to_messages(std::string_view provider_id, std::vector<orvane::json::Value>& messages);

}  // namespace orvane::chat
