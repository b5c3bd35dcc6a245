/*
 * Replaces XML's special characters with entities, through one routine whose flag decides whether
 * quotes are replaced too.
 */
#include "agent/xml_text.h"

namespace orvane::agent {

namespace xml_text {

std::string escape(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size());
  // The input is read once and never rescanned, so the ampersand of an entity just written is not
  // escaped again.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += quotes ? "&quot;" : "\""; break;
      case '\'': out += quotes ? "&apos;" : "'"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace xml_text

std::string escape_xml(std::string_view text) { return xml_text::escape(text, true); }
std::string escape_xml_text(std::string_view text) { return xml_text::escape(text, false); }

}  // namespace orvane::agent
