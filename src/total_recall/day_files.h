#pragma once
// The day files of the events folder as the store's readers walk them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace orvane::total_recall {

// The "*.jsonl" files directly in the folder, in listing order; none when the
// folder is missing. A listing error or an unreadable entry fails.
Result<std::vector<std::filesystem::path>> list_event_day_files(const std::filesystem::path& events_dir);

// The file's bytes from `offset` on (all of them by default; the offset at a
// line's start), or the system's error text. The bytes need not be UTF-8: a
// line that is not fails its own parse and is skipped, never the whole day.
Result<std::string> read_day_file_text(const std::filesystem::path& path, std::uint64_t offset = 0);

// Calls visit(line, raw) for each line: `line` without its "\n" and one "\r"
// before it, `raw` the bytes as they stand including the "\n". A final line
// without "\n" is visited too.
template <class Visit>
void for_each_day_file_line(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
    std::string_view line = text.substr(start, end - start);
    if (newline != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    visit(line, text.substr(start, next - start));
    start = next;
  }
}

}  // namespace orvane::total_recall
