#pragma once
// How full a model's context window is, without a tokenizer: a cheap,
// deterministic token estimate of texts and of conversations, the window of
// a model id from an ordered rule table, the recognition of overflow errors,
// and the replacement of image data the model has already seen. Stateless;
// any thread may call. Token counts are in tokens; characters are Unicode
// scalar values.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

inline constexpr std::uint64_t IMAGE_PART_TOKENS = 1500;
inline constexpr std::uint64_t DEFAULT_CONTEXT_TOKENS = 32000;
inline constexpr std::string_view kProcessedImagePlaceholder = "[image data removed - already processed by model]";

std::uint64_t estimate_text_tokens(std::string_view text);
// Over a list of conversation messages (Chat Completions shaped objects).
std::uint64_t estimate_message_tokens(std::span<const json::Value> messages);

// The window in tokens for any model id (32000 for an id no rule knows); never logs.
std::uint64_t model_context_window(std::string_view model_id);
// The same, with a warning for an id no rule knows (every call).
std::uint64_t context_window_for_model(std::string_view model_id);

bool is_member_flash_model(std::string_view model_id);
bool is_context_overflow_error(std::string_view error_text);

// Replaces the image parts of user and tool messages before the three most
// recent completed turns by a text placeholder; whether any was replaced.
bool strip_processed_images(std::span<json::Value> messages);
std::size_t count_image_blocks(std::span<const json::Value> messages);
std::size_t count_completed_turns(std::span<const json::Value> messages);

}  // namespace orvane::agent
