#include "history/compact_from_pretty.h"

#include <algorithm>

namespace orvane::history {

namespace {

// The size of the string opening `line`, quotes included: through the first
// quote after an even run of backslashes; the whole line when none closes it.
std::size_t string_size(std::string_view line) {
  for (std::size_t at = 1;; ++at) {
    at = line.find('"', at);
    if (at == std::string_view::npos) return line.size();
    std::size_t escapes = at;
    while (escapes > 1 && line[escapes - 1] == '\\') --escapes;
    if ((at - escapes) % 2 == 0) return at + 1;
  }
}

// Calls `keep(run)` for each run of `pretty` that the compact text keeps, in
// order: a line at a time, so that only a key's quotes are looked for and
// the rest of the line passes whole.
template <class Keep>
void for_each_kept_run(std::string_view pretty, Keep&& keep) {
  while (!pretty.empty()) {
    const std::size_t indent = pretty.find_first_not_of(' ');
    if (indent == std::string_view::npos) return;
    pretty.remove_prefix(indent);
    const std::size_t line_end = std::min(pretty.find('\n'), pretty.size());
    std::string_view line = pretty.substr(0, line_end);
    pretty.remove_prefix(std::min(line_end + 1, pretty.size()));
    if (line.starts_with('"')) {
      const std::size_t key = string_size(line);
      if (line.substr(key).starts_with(": ")) {
        keep(line.substr(0, key + 1));
        line.remove_prefix(key + 2);
      }
    }
    keep(line);
  }
}

}  // namespace

std::size_t compact_size_from_pretty(std::string_view pretty) {
  std::size_t size = 0;
  for_each_kept_run(pretty, [&](std::string_view run) { size += run.size(); });
  return size;
}

char* write_compact_from_pretty(char* to, std::string_view pretty) {
  for_each_kept_run(pretty, [&](std::string_view run) {
    // Not memcpy: inlined into a whole-library batch, g++ 12 takes one of
    // its runs for SIZE_MAX bytes long and fails the build.
    to = std::copy(run.begin(), run.end(), to);
  });
  return to;
}

}  // namespace orvane::history
