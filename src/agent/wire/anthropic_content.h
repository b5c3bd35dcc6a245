#pragma once
// A conversation message's content as Anthropic content blocks.
#include "json/value.h"

namespace orvane::agent {

// An array's image parts become base64 image blocks (a part without a
// ";base64," data URL is dropped); other elements, and content that is no
// array, stay as they are.
json::Value content_to_anthropic_blocks(const json::Value& content);

}  // namespace orvane::agent
