#include "agent/web/html_to_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "agent/web/html_tag_reader.h"
#include "core/text.h"

namespace orvane::agent {

namespace html_to_text_rules {

using namespace std::string_view_literals;

// Page furniture: the element goes with everything inside it.
constexpr std::array kRemoved = {"script"sv, "style"sv, "nav"sv, "footer"sv, "header"sv,
                                 "aside"sv, "iframe"sv, "noscript"sv, "svg"sv, "form"sv};

// Block elements start a new line.
constexpr std::array kStartsLine = {"p"sv, "div"sv, "br"sv, "tr"sv, "li"sv, "h1"sv, "h2"sv, "h3"sv,
                                    "h4"sv, "h5"sv, "h6"sv, "blockquote"sv, "pre"sv, "section"sv, "article"sv};

// Elements without content or end tag.
constexpr std::array kVoid = {"area"sv, "base"sv, "basefont"sv, "bgsound"sv, "br"sv, "col"sv,
                              "embed"sv, "frame"sv, "hr"sv, "img"sv, "input"sv, "keygen"sv,
                              "link"sv, "meta"sv, "param"sv, "source"sv, "track"sv, "wbr"sv};

// Elements whose content is text up to their own end tag (plaintext: up to the page's end).
constexpr std::array kRawText = {"script"sv, "style"sv, "xmp"sv, "iframe"sv, "noembed"sv,
                                 "noframes"sv, "noscript"sv, "title"sv, "textarea"sv, "plaintext"sv};

bool is_one_of(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_foreign_root(std::string_view name) { return name == "svg" || name == "math"; }

// What opens the element's content: heading and list-item marks.
std::string_view content_prefix(std::string_view name) {
  if (name == "h1") return "# ";
  if (name == "h2") return "## ";
  if (name == "h3") return "### ";
  if (name == "h4" || name == "h5" || name == "h6") return "#### ";
  if (name == "li") return "- ";
  return {};
}

// The page with the element rules applied, in one pass over its tags: the
// source is copied as written (entities too, for the two entity passes),
// with the line breaks and marks put in and removed elements cut out from
// their start tag through the end tag that closes them, or the page's end.
// End tags close by name over a stack of open elements, closing what is
// open inside too; one that matches nothing open closes nothing.
class Rewriter {
 public:
  explicit Rewriter(std::string_view page) : page_(page), tags_(page) { out_.reserve(page.size()); }

  std::string run() && {
    while (const std::optional<HtmlTag> tag = tags_.next()) {
      if (tag->is_end) {
        end_tag(*tag);
      } else {
        start_tag(*tag);
      }
    }
    if (!removed_depth_) copy_to(page_.size());
    return std::move(out_);
  }

 private:
  void start_tag(const HtmlTag& tag) {
    std::string name = core::ascii_lower(tag.name);
    const bool foreign = foreign_open_ > 0 || is_foreign_root(name);
    if (name == "form" && open_count_[name] > 0) return;  // forms do not nest: no element
    const bool has_content = foreign ? !tag.self_closing : !is_one_of(kVoid, name);
    if (!removed_depth_) {
      if (is_one_of(kRemoved, name)) {
        copy_to(tag.begin);
        if (!has_content) {
          copied_ = tag.end;
          return;
        }
        removed_depth_ = open_.size();
      } else {
        if (is_one_of(kStartsLine, name)) {
          copy_to(tag.begin);
          out_ += '\n';
        }
        if (const std::string_view prefix = content_prefix(name); !prefix.empty()) {
          copy_to(tag.end);
          out_ += prefix;
        }
      }
    }
    if (!has_content) return;
    if (!foreign && is_one_of(kRawText, name)) {
      tags_.read_raw_text_of(name == "plaintext" ? std::string_view() : tag.name);
    }
    if (is_foreign_root(name)) set_foreign_open(foreign_open_ + 1);
    ++open_count_[name];
    open_.push_back(std::move(name));
  }

  void end_tag(const HtmlTag& tag) {
    const std::string name = core::ascii_lower(tag.name);
    const auto open = open_count_.find(name);
    if (open == open_count_.end() || open->second == 0) return;
    while (true) {
      const std::string closed = std::move(open_.back());
      open_.pop_back();
      --open_count_[closed];
      if (is_foreign_root(closed)) set_foreign_open(foreign_open_ - 1);
      if (removed_depth_ == open_.size()) {
        removed_depth_.reset();
        copied_ = tag.end;
      }
      if (closed == name) return;
    }
  }

  void set_foreign_open(std::size_t count) {
    foreign_open_ = count;
    tags_.set_in_foreign_content(count > 0);
  }

  void copy_to(std::size_t until) {
    out_.append(page_, copied_, until - copied_);
    copied_ = until;
  }

  std::string_view page_;
  HtmlTagReader tags_;
  std::string out_;
  std::size_t copied_ = 0;
  std::vector<std::string> open_;
  std::unordered_map<std::string, std::size_t> open_count_;
  std::size_t foreign_open_ = 0;
  std::optional<std::size_t> removed_depth_;  // the depth of the removed element being skipped
};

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
  std::string out;
  out.reserve(text.size());
  bool in_tag = false, in_script = false, in_style = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '<') {
      in_tag = true;
      const std::string_view rest = text.substr(i);
      if (core::starts_with_ignoring_ascii_case(rest, "<script")) {
        in_script = true;
      } else if (core::starts_with_ignoring_ascii_case(rest, "</script")) {
        in_script = false;
      } else if (core::starts_with_ignoring_ascii_case(rest, "<style")) {
        in_style = true;
      } else if (core::starts_with_ignoring_ascii_case(rest, "</style")) {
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
  const std::string text = strip_html_tags(html_to_text_rules::Rewriter(page).run());
  if (core::is_blank(text)) return strip_html_tags(page);
  return decode_basic_entities(html_to_text_rules::tidy_lines(text));
}

}  // namespace orvane::agent
