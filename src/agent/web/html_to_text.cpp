#include "agent/web/html_to_text.h"

#include <gumbo.h>

#include <array>
#include <cstddef>
#include <algorithm>
#include <memory_resource>
#include <utility>
#include <vector>

#include "core/text.h"

namespace orvane::agent {

namespace html_to_text_rules {

// Page furniture: the element goes with everything inside it.
bool is_removed(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_FORM: return true;
    default: return false;
  }
}

// Block elements start a new line.
bool starts_line(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE: return true;
    default: return false;
  }
}

// What opens the element's content: heading and list-item marks.
std::string_view content_prefix(GumboTag tag) {
  switch (tag) {
    case GUMBO_TAG_H1: return "# ";
    case GUMBO_TAG_H2: return "## ";
    case GUMBO_TAG_H3: return "### ";
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6: return "#### ";
    case GUMBO_TAG_LI: return "- ";
    default: return {};
  }
}

std::string_view piece(const GumboStringPiece& text) { return {text.data, text.length}; }

// The page rewritten: the source pieces of every kept node, entities as
// written, with the line breaks and marks put in. Only tags that stand in
// the source get marks; elements the parser made up have none to attach to.
std::string rewrite(std::string_view page) {
  // The parser makes many small allocations and frees them one by one; an
  // arena released as a whole costs a fraction of that.
  std::pmr::monotonic_buffer_resource arena(std::max<std::size_t>(page.size() * 8, 64 * 1024));
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the errors are not read; recording them only costs time
  options.userdata = &arena;
  options.allocator = [](void* userdata, std::size_t size) {
    return static_cast<std::pmr::memory_resource*>(userdata)->allocate(std::max<std::size_t>(size, 1));
  };
  options.deallocator = [](void*, void*) {};
  const GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
  std::string out;
  out.reserve(page.size());
  // Walked with an explicit stack: a page may nest deeper than a thread's stack allows.
  struct Open {
    const GumboNode* node;
    unsigned next_child;
  };
  std::vector<Open> stack{{output->document, 0}};
  while (!stack.empty()) {
    Open& top = stack.back();
    const GumboVector& children = top.node->type == GUMBO_NODE_DOCUMENT ? top.node->v.document.children
                                                                          : top.node->v.element.children;
    if (top.next_child == children.length) {
      if (top.node->type == GUMBO_NODE_ELEMENT) out += piece(top.node->v.element.original_end_tag);
      stack.pop_back();
      continue;
    }
    const auto* child = static_cast<const GumboNode*>(children.data[top.next_child++]);
    if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
      const GumboElement& element = child->v.element;
      if (is_removed(element.tag)) continue;
      const std::string_view start_tag = piece(element.original_tag);
      if (!start_tag.empty() && starts_line(element.tag)) out += '\n';
      out += start_tag;
      if (!start_tag.empty()) out += content_prefix(element.tag);
      stack.push_back({child, 0});
    } else if (child->type != GUMBO_NODE_DOCUMENT) {
      out += piece(child->v.text.original_text);
    }
  }
  return out;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Trimmed lines; at most two blank lines in a row, each kept line ending with "\n".
std::string tidy_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int blank_run = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = core::trim_white_space(line);
    if (!line.empty()) {
      out += line;
      out += '\n';
      blank_run = 0;
    } else if (++blank_run <= 2) {
      out += '\n';
    }
  }
  return out;
}

}  // namespace html_to_text_rules

std::string decode_basic_entities(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities = {{
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&#39;", "'"}}};
  std::string current(text);
  std::string next;
  for (const auto& [entity, replacement] : kEntities) {
    if (current.find(entity) == std::string::npos) continue;
    next.clear();
    next.reserve(current.size());
    std::size_t from = 0;
    for (std::size_t at; (at = current.find(entity, from)) != std::string::npos; from = at + entity.size()) {
      next.append(current, from, at - from);
      next += replacement;
    }
    next.append(current, from);
    current.swap(next);
  }
  return current;
}

std::string strip_html_tags(std::string_view text) {
  using html_to_text_rules::starts_with_ignoring_case;
  std::string out;
  out.reserve(text.size());
  bool in_tag = false, in_script = false, in_style = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      in_tag = true;
      const std::string_view rest = text.substr(i);
      if (starts_with_ignoring_case(rest, "<script")) {
        in_script = true;
      } else if (starts_with_ignoring_case(rest, "</script")) {
        in_script = false;
      } else if (starts_with_ignoring_case(rest, "<style")) {
        in_style = true;
      } else if (starts_with_ignoring_case(rest, "</style")) {
        in_style = false;
      }
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag && !in_script && !in_style) {
      out += c;
    }
  }
  return decode_basic_entities(out);
}

std::string html_to_text(std::string_view page) {
  const std::string text = strip_html_tags(html_to_text_rules::rewrite(page));
  if (core::is_blank(text)) return strip_html_tags(page);
  return decode_basic_entities(html_to_text_rules::tidy_lines(text));
}

}  // namespace orvane::agent
