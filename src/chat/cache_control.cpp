/*
 * Adds a provider's prompt-caching hint to a finished request body. apply_prompt_caching asks
 * prompt_cache_style for the form, then sets a session key, places up to three markers, or for
 * Gemini only writes a debug line. Markers go on the last element of a part, and plain strings are
 * first turned into block arrays that can carry one.
 */
#include "chat/cache_control.h"

#include "ai/providers/provider_registry.h"
#include "chat/log_target.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::chat {

namespace cache_control {

using orvane::json::Value;

// "hi" becomes {"type": "text", "text": "hi", "cache_control": {"type": "ephemeral"}}.
Value marked_text(Value text) {
  return {{"type", "text"}, {"text", std::move(text)}, {"cache_control", ephemeral_cache_control()}};
}

void mark_last_object(Value& array) {
  // An empty array, or one whose last element isn't an object, stays unmarked.
  if (array.is_array() && !array.empty() && array.back().is_object()) {
    array.back()["cache_control"] = ephemeral_cache_control();
  }
}

void mark_last_user_message(Value& messages) {
  if (!messages.is_array()) return;
  // Searches from the end and stops at the first user message met, even when that one has no
  // content to mark; older ones are never tried.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    const Value* role = orvane::json::find_member(*it, "role");
    if (!role || *role != "user") continue;
    auto content = it->find("content");
    if (content == it->end()) return;
    if (content->is_string()) {
      *content = Value::array({marked_text(std::move(*content))});
    } else {
      mark_last_object(*content);
    }
    return;
  }
}

void add_markers(Value& body) {
  if (!body.is_object() || body.empty()) return;
  if (auto tools = body.find("tools"); tools != body.end()) mark_last_object(*tools);
  if (auto system = body.find("system"); system != body.end()) {
    if (system->is_string()) {
      *system = Value::array({marked_text(std::move(*system))});
    } else {
      mark_last_object(*system);
    }
  }
  if (auto messages = body.find("messages"); messages != body.end()) mark_last_user_message(*messages);
}

void log_gemini_unmarked() {
  log::debug(kLogTarget,
             "[Chat:cache_control] Gemini cached content not yet wired up; sending request without cache annotations");
}

}  // namespace cache_control

PromptCacheStyle prompt_cache_style(std::string_view provider_id) {
  // " OpenAI " is looked up as "openai".
  const std::string id = core::ascii_lower(core::trim_white_space(provider_id));
  const ai::LanguageModelProvider& entry = ai::wire_provider(id);
  // Tested before Gemini, so an entry flagged cache_control_marks gets markers whatever its wire
  // format.
  if (entry.wire == ai::WireFormat::anthropic || entry.cache_control_marks) return PromptCacheStyle::markers;
  if (entry.wire == ai::WireFormat::gemini) return PromptCacheStyle::gemini;
  return PromptCacheStyle::cache_key;
}

orvane::json::Value ephemeral_cache_control() { return {{"type", "ephemeral"}}; }

void apply_prompt_caching(std::string_view provider_id, std::string_view cache_key, orvane::json::Value& body) {
  switch (prompt_cache_style(provider_id)) {
    case PromptCacheStyle::cache_key:
      if (body.is_object()) body["prompt_cache_key"] = std::string(cache_key);
      return;
    case PromptCacheStyle::gemini:
      cache_control::log_gemini_unmarked();
      return;
    case PromptCacheStyle::markers:
      cache_control::add_markers(body);
      return;
  }
}

}  // namespace orvane::chat
