/*
 * Rewrites the image parts of a message's content for Anthropic and copies everything else,
 * keeping the order.
 */
#include "agent/wire/anthropic_content.h"

#include <string>

#include "agent/wire/data_url.h"
#include "ai/wire/anthropic_wire.h"

namespace orvane::agent {

json::Value content_to_anthropic_blocks(const json::Value& content) {
  static const json::Value::json_pointer url_at("/image_url/url");
  if (!content.is_array()) return content;
  json::Value blocks = json::Value::array();
  for (const auto& part : content) {
    const std::string* type = json::find_string(part, "type");
    if (!type || *type != "image_url") {
      // A Chat Completions text part has the same shape as an Anthropic text block, so it needs no
      // change.
      blocks.push_back(part);
      continue;
    }
    const std::string* url = json::find_string_at(part, url_at);
    const auto image = url ? inline_image_of_url(*url) : std::nullopt;
    // A missing URL or a network URL ends here. An array of nothing but such parts gives an empty
    // array.
    if (!image) continue;
    blocks.push_back(ai::wire::anthropic_image_block(image->media_type, image->data));
  }
  return blocks;
}

}  // namespace orvane::agent
