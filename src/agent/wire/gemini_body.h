#pragma once
// The agent conversation as the body of a Gemini generateContent request:
// tool results as function responses (their images as response parts),
// and every function call with its thought signature (the recorded one, or
// the placeholder Gemini accepts for calls it did not sign). Pure apart from
// a warning on unparseable tool arguments.
#include <span>
#include <string_view>

#include "json/value.h"

namespace orvane::agent {

inline constexpr std::string_view kPlaceholderThoughtSignature = "skip_thought_signature_validator";

// `tools`: Chat Completions declarations, converted with tools_to_gemini.
json::Value build_gemini_body(std::span<const json::Value> conversation, std::span<const json::Value> tools,
                              std::string_view model);

}  // namespace orvane::agent
