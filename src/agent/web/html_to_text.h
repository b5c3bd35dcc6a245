#pragma once
// Web pages as plain text for the model: page furniture (scripts, styles,
// navigation, headers, footers, forms ...) dropped, each block on a line of
// its own, headings and list items marked as in Markdown, the remaining
// markup stripped, lines trimmed, blank runs shortened and the commonest
// character entities replaced. Pure; any thread may call. The page is
// already decoded to UTF-8; no length limit is applied here.
#include <string>
#include <string_view>

namespace orvane::agent {

std::string html_to_text(std::string_view page);

// The text without markup: everything from "<" to ">" dropped, as is the
// content of script and style elements; then decode_basic_entities.
std::string strip_html_tags(std::string_view text);

// "&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;" (as a plain space) and "&#39;",
// replaced in that order, each over the whole text; no other entity.
std::string decode_basic_entities(std::string_view text);

}  // namespace orvane::agent
