#pragma once
// The link rules of notes rendered for language models: which link targets
// may be shown to a model and which are attachments of the knowledge folder.
// Pure functions.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::memory {

// Begins with "./assets/", "./.assets/", "assets/" or ".assets/".
bool is_attachment_link(std::string_view text);
// Links (not strict): relative, http(s), mailto and tel; images (strict): http(s) only.
// Never local paths, parent segments, percent escapes that survive decoding or control characters.
bool is_safe_model_link(std::string_view text, bool strict);
// The scheme in ASCII lower case ("https"), or nothing.
std::optional<std::string> link_scheme(std::string_view text);
// Some "/"- or "\"-separated segment is "..".
bool has_parent_segment(std::string_view text);
// Some character is a C0 or C1 control (U+0000-U+001F, U+007F-U+009F).
bool has_control_character(std::string_view text);
// The value of a hexadecimal digit (either case), or -1.
int hex_digit_value(char c);
// Some "%" is followed by two hexadecimal digits.
bool has_percent_escape(std::string_view text);
// "%XX" sequences decoded (a "%" without two hexadecimal digits stays);
// nothing when the result is not UTF-8.
std::optional<std::string> percent_decode_utf8(std::string_view text);
// The same, with the text unchanged when the result is not UTF-8.
std::string decode_link_text(std::string_view text);

}  // namespace orvane::memory
