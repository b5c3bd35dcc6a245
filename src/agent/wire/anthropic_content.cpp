#include "agent/wire/anthropic_content.h"

#include <string>
#include <string_view>

namespace orvane::agent {

json::Value content_to_anthropic_blocks(const json::Value& content) {
  static const json::Value::json_pointer url_at("/image_url/url");
  constexpr std::string_view kBase64Mark = ";base64,";
  if (!content.is_array()) return content;
  json::Value blocks = json::Value::array();
  for (const auto& part : content) {
    const json::Value* type = json::find_member(part, "type");
    if (!type || *type != "image_url") {
      blocks.push_back(part);
      continue;
    }
    if (!part.contains(url_at) || !part.at(url_at).is_string()) continue;
    const std::string& url = part.at(url_at).get_ref<const std::string&>();
    const std::size_t mark = url.find(kBase64Mark);
    if (mark == std::string::npos) continue;
    const std::string_view head = std::string_view(url).substr(0, mark);
    const std::string media_type = head.starts_with("data:") ? std::string(head.substr(5)) : "image/jpeg";
    blocks.push_back({{"type", "image"},
                      {"source", {{"type", "base64"}, {"media_type", media_type}, {"data", url.substr(mark + kBase64Mark.size())}}}});
  }
  return blocks;
}

}  // namespace orvane::agent
