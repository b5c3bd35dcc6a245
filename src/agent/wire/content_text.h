#pragma once
// The text of a conversation message's "content", as the Responses body,
// compaction and the transcripts read it.
#include <optional>
#include <string>

#include "json/value.h"

namespace orvane::agent {

// None when the content is absent; a string as it is; an array as the
// "text" strings of its elements (whatever their "type") joined with "\n";
// any other value as its compact JSON text.
std::optional<std::string> content_text(const json::Value* content);

}  // namespace orvane::agent
