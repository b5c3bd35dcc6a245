/*
 * Joins the collected declaration texts and quotes strings as TypeScript literals.
 */
#include "json/type_script.h"

#include <fmt/format.h>

namespace orvane::json {

std::string TypeScriptDeclarations::text() const {
  std::string out;
  for (const auto& text : texts_) {
    out += text;
    out += "\n";
  }
  return out;
}

std::string typescript_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace orvane::json
