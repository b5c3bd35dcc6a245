#pragma once
// Hints that let the provider reuse the cached prefix of a conversation from
// one request of the session to the next, in the form its table entry takes.
// Pure; any thread.
#include <string_view>

#include "json/value.h"

namespace orvane::chat {

enum class PromptCacheStyle { markers, cache_key, gemini };

PromptCacheStyle prompt_cache_style(std::string_view provider_id);

// {"type": "ephemeral"}, fresh for every place that gets one.
orvane::json::Value ephemeral_cache_control();

// Marks a request's finished body in place, the session id being the cache
// key: a "prompt_cache_key", or markers on the last tool, the "system"
// prompt and the last user message's last block, or nothing for Gemini. A
// body of another shape is left as it is.
void apply_prompt_caching(std::string_view provider_id, std::string_view cache_key, orvane::json::Value& body);

}  // namespace orvane::chat
