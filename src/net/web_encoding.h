#pragma once
// Web pages decoded as browsers decode them: a byte-order mark first (and
// removed), else the charset label of the Content-Type by the Encoding
// Standard's label table (letter case and surrounding white space aside),
// else UTF-8; malformed sequences become U+FFFD. Pure; any thread.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::net {

// The ICU converter of the encoding a label names; "replacement" and
// "x-user-defined" stand for the two encodings decoded here without one.
// None for a label the table does not hold.
std::optional<std::string_view> web_encoding_converter(std::string_view label);

std::string decode_web_page_text(std::string_view body, const std::optional<std::string>& content_type);

}  // namespace orvane::net
