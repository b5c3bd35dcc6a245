/*
 * Scans the page's bytes forward and hands out one tag per call of next(), which finds a "<",
 * tells from the byte after it what the markup is, and leaves real tags to read_tag. The position
 * at_ only moves on, so a page is read once. A raw-text request waits in raw_text_of_ for the
 * following next(), so it must be made right after the start tag it belongs to. Tag names are
 * views into the page and live no longer than it.
 */
#include "agent/web/html_tag_reader.h"

#include "core/text.h"

namespace orvane::agent {

namespace html_tag_reader {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// White space between a tag's parts: tab, line feed, form feed, carriage return, space.
bool is_tag_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace html_tag_reader

// Keeps the view without copying it, so the text behind it must live until the following next().
// An empty name still sets the optional, which keeps plaintext apart from no request.
void HtmlTagReader::read_raw_text_of(std::string_view name) { raw_text_of_ = name; }

std::optional<HtmlTag> HtmlTagReader::next() {
  using html_tag_reader::is_ascii_letter;
  const std::size_t size = page_.size();
  if (raw_text_of_) {
    // Must come before the reset, as the search takes the name from raw_text_of_. Without an end
    // tag at_ goes to the page's end and the loop below does not run.
    const std::optional<std::size_t> end_tag = find_raw_text_end();
    raw_text_of_.reset();
    if (end_tag) return read_tag(*end_tag, true);
    at_ = size;
  }
  while (at_ < size) {
    const std::size_t open = page_.find('<', at_);
    if (open == std::string_view::npos || open + 1 == size) break;
    const char next = page_[open + 1];
    if (is_ascii_letter(next)) return read_tag(open, false);
    if (next == '/') {
      if (open + 2 == size) break;  // "</" at the end is text
      const char after = page_[open + 2];
      if (is_ascii_letter(after)) return read_tag(open, true);
      at_ = after == '>' ? open + 3 : skip_to_after(open + 2, ">");  // "</>" is dropped, "</ ...>" is bogus
    } else if (next == '!') {
      at_ = skip_markup_declaration(open + 2);
    } else if (next == '?') {
      at_ = skip_to_after(open + 1, ">");
    } else {
      // Moves by one byte only, so that in "<<b>" the second "<" is still found and b is read as a
      // tag.
      at_ = open + 1;  // a "<" that opens nothing is text
    }
  }
  at_ = size;
  return std::nullopt;
}

// Sets at_ on both ways out: just past the ">", or to the page's end when the tag is cut off.
std::optional<HtmlTag> HtmlTagReader::read_tag(std::size_t begin, bool is_end) {
  using html_tag_reader::is_tag_space;
  const std::size_t size = page_.size();
  const auto ends_name = [&](char c) { return is_tag_space(c) || c == '/' || c == '>'; };
  std::size_t at = begin + (is_end ? 2 : 1);
  const std::size_t name_begin = at;
  while (at < size && !ends_name(page_[at])) ++at;
  HtmlTag tag{begin, 0, page_.substr(name_begin, at - name_begin), is_end, false};
  while (at < size) {
    const char c = page_[at];
    if (is_tag_space(c)) {
      ++at;
    } else if (c == '>') {
      tag.end = at_ = at + 1;
      return tag;
    } else if (c == '/') {
      // Only a "/" directly before ">" closes the tag itself; in "<a/b>" it merely separates. In
      // "<a href=x/>" the slash belongs to the unquoted value, so self_closing stays false.
      if (at + 1 < size && page_[at + 1] == '>') {
        tag.self_closing = true;
        tag.end = at_ = at + 2;
        return tag;
      }
      ++at;
    } else {
      // An attribute: its name (which may start with "="), then perhaps "=" and a value.
      ++at;
      while (at < size && !ends_name(page_[at]) && page_[at] != '=') ++at;
      while (at < size && is_tag_space(page_[at])) ++at;
      if (at == size || page_[at] != '=') continue;
      ++at;
      while (at < size && is_tag_space(page_[at])) ++at;
      if (at < size && (page_[at] == '"' || page_[at] == '\'')) {
        // Only the same quote ends the value, so the first ">" in <a b="x>y"> is passed over and
        // the tag ends at 11.
        const std::size_t close = page_.find(page_[at], at + 1);
        if (close == std::string_view::npos) break;
        at = close + 1;
      } else {
        while (at < size && !is_tag_space(page_[at]) && page_[at] != '>') ++at;
      }
    }
  }
  at_ = size;  // cut off by the end of the page
  return std::nullopt;
}

std::size_t HtmlTagReader::skip_markup_declaration(std::size_t at) const {
  const std::string_view rest = page_.substr(at);
  if (rest.starts_with("--")) {
    // "<!-->" and "<!--->" close at once; otherwise "-->" or "--!>" closes.
    if (rest.substr(2).starts_with(">")) return at + 3;
    if (rest.substr(2).starts_with("->")) return at + 4;
    // Advances by one dash at a time, so "--->" closes too: its first "--" is followed by "-", its
    // second by ">".
    for (std::size_t dashes = at + 2; (dashes = page_.find("--", dashes)) != std::string_view::npos; ++dashes) {
      const std::string_view after = page_.substr(dashes + 2);
      if (after.starts_with(">")) return dashes + 3;
      if (after.starts_with("!>")) return dashes + 4;
    }
    return page_.size();
  }
  if (foreign_ && rest.starts_with("[CDATA[")) return skip_to_after(at + 7, "]]>");
  return skip_to_after(at, ">");  // doctypes and bogus comments end at the first ">"
}

std::size_t HtmlTagReader::skip_to_after(std::size_t at, std::string_view terminator) const {
  const std::size_t found = page_.find(terminator, at);
  return found == std::string_view::npos ? page_.size() : found + terminator.size();
}

std::optional<std::size_t> HtmlTagReader::find_raw_text_end() const {
  using html_tag_reader::is_tag_space;
  const std::string_view name = *raw_text_of_;
  if (name.empty()) return std::nullopt;
  for (std::size_t at = at_; (at = page_.find("</", at)) != std::string_view::npos; ++at) {
    const std::size_t name_end = at + 2 + name.size();
    // Later candidates end further on still, so none of them could fit either.
    if (name_end >= page_.size()) return std::nullopt;  // a name that nothing follows is text
    const char after = page_[name_end];
    // The byte after the name must end it, so "</scripts>" does not close a script.
    if (core::starts_with_ignoring_ascii_case(page_.substr(at + 2), name) &&
        (is_tag_space(after) || after == '/' || after == '>')) {
      return at;
    }
  }
  return std::nullopt;
}

}  // namespace orvane::agent
