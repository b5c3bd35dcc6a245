#pragma once
// A record's compact text from its pretty text as the writer lays it out:
// one key or element per line, each line indented with spaces, a key
// followed by ": ", and no raw line feed inside a string. The compact text
// is each line without its indentation and without the space after a key.
#include <cstddef>
#include <string_view>

namespace orvane::history {

std::size_t compact_size_from_pretty(std::string_view pretty);
// Writes the compact text at `to`, compact_size_from_pretty(pretty) bytes;
// returns the end of what it wrote.
char* write_compact_from_pretty(char* to, std::string_view pretty);

}  // namespace orvane::history
