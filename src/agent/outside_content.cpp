#include "agent/outside_content.h"

#include <algorithm>

#include "agent/tool_context.h"

namespace orvane::agent {

namespace outside_content {

constexpr std::string_view kSchemes[] = {"https://", "http://"};

// Where a link ends in running text: white space, quotes, angle brackets, a backtick.
bool ends_link(unsigned char c) {
  return c <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || c == 0x7F;
}

// Sentence punctuation and a closing bracket after a link are the text's, not the link's.
bool trails_link(char c) {
  return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']' || c == '}';
}

std::string with_plain_ampersands(std::string link) {
  std::size_t at = 0;
  while ((at = link.find("&amp;", at)) != std::string::npos) {
    link.replace(at, 5, "&");
    ++at;
  }
  return link;
}

std::size_t next_scheme(std::string_view text, std::size_t from, std::size_t& length) {
  std::size_t found = std::string_view::npos;
  for (const std::string_view scheme : kSchemes) {
    const std::size_t at = text.find(scheme, from);
    if (at < found) {
      found = at;
      length = scheme.size();
    }
  }
  return found;
}

}  // namespace outside_content

std::vector<std::string> links_in(std::string_view text) {
  using namespace outside_content;
  std::vector<std::string> links;
  std::size_t scheme_length = 0;
  std::size_t at = next_scheme(text, 0, scheme_length);
  while (at != std::string_view::npos) {
    std::size_t end = at + scheme_length;
    while (end < text.size() && !ends_link(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view whole = text.substr(at, end - at);
    // Chinese text often glues its punctuation ("，" "。") to a link: also the link up to the first such character.
    const std::size_t other_script = std::ranges::find_if(whole, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) - whole.begin();
    for (std::string_view link : {whole, whole.substr(0, other_script)}) {
      while (link.size() > scheme_length && trails_link(link.back())) link.remove_suffix(1);
      if (link.size() <= scheme_length || std::ranges::find(links, link) != links.end()) continue;
      links.emplace_back(link);
      if (link.find("&amp;") != std::string_view::npos) links.push_back(with_plain_ampersands(std::string(link)));
    }
    at = next_scheme(text, end, scheme_length);
  }
  return links;
}

void note_outside_content(const ToolContext& context) {
  if (context.outside_content) context.outside_content->mark();
}

}  // namespace orvane::agent
