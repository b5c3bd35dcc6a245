#pragma once
// The start and end tags of an HTML page in source order, as a browser's
// tokenizer finds them: comments, doctypes, CDATA sections and bogus markup
// are stepped over, quoted attribute values may hold "<" and ">", a tag cut
// off by the end of the page is no tag, and the content of a raw-text
// element (script, style, title ...) holds no tags once the reader is told
// it is in one. Which elements open raw text and what nests in what is the
// caller's business, as a tree builder's is. Works on bytes; never fails.
#include <cstddef>
#include <optional>
#include <string_view>

namespace orvane::agent {

struct HtmlTag {
  std::size_t begin = 0;  // at the "<"
  std::size_t end = 0;    // just past the ">"
  std::string_view name;  // as written
  bool is_end = false;
  bool self_closing = false;  // written as "<name ... />"
};

class HtmlTagReader {
 public:
  explicit HtmlTagReader(std::string_view page) : page_(page) {}

  std::optional<HtmlTag> next();

  // The text after the start tag just read runs up to the next end tag of
  // that name (letter case aside), or to the end of the page when there is
  // none. An empty name: the rest of the page is text (plaintext).
  void read_raw_text_of(std::string_view name);

  // Inside svg and math "<![CDATA[ ... ]]>" is a section of its own; elsewhere
  // it is bogus markup ending at the first ">".
  void set_in_foreign_content(bool foreign) { foreign_ = foreign; }

 private:
  std::optional<HtmlTag> read_tag(std::size_t begin, bool is_end);
  std::size_t skip_markup_declaration(std::size_t at) const;
  std::size_t skip_to_after(std::size_t at, std::string_view terminator) const;
  std::optional<std::size_t> find_raw_text_end() const;

  std::string_view page_;
  std::size_t at_ = 0;
  std::optional<std::string_view> raw_text_of_;
  bool foreign_ = false;
};

}  // namespace orvane::agent
