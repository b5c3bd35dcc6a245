/*
 * Cuts a long text into windows that can be read one after another, and words the failures of the
 * disk read before it. read_disk_file_paged reads the file, lets the screen change or refuse the
 * text, then hands it to paginate_read_output. That function splits the text into views, copies
 * lines until the line limit or the character budget ends the window, and gives the place to
 * resume in both a notice and the metadata. The views point into the caller's text, which must
 * outlive them.
 */
#include "agent/files/read_paging.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

#include "agent/files/safe_file_jobs.h"
#include "core/text.h"

namespace orvane::agent {
namespace read_paging {

constexpr std::size_t kLongLineBytes = 2000;
constexpr std::size_t kPreviewLines = 20;
constexpr std::size_t kPreviewChars = 2000;

// Lines with their terminators; no empty line after a final "\n".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // For "a\nb" the first pass ends at 1 and steps to 2, giving "a\n"; the second finds no break
    // and gives "b". An empty text has no lines at all.
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// Steps over at most 20 line breaks, then cuts to 2000 characters. The ellipsis marks a cut by
// characters; text dropped by the line cap alone leaves no mark.
std::string preview_of(std::string_view selected) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < kPreviewLines && end < selected.size(); ++line) {
    const std::size_t line_break = selected.find('\n', end);
    end = line_break == std::string_view::npos ? selected.size() : line_break + 1;
  }
  const std::string_view lines = selected.substr(0, end);
  if (core::count_chars(lines) <= kPreviewChars) return std::string(lines);
  return std::string(char_prefix(lines, kPreviewChars)) + "\u2026";
}

json::Value optional_number(const std::optional<std::uint64_t>& value) { return value ? json::Value(*value) : json::Value(); }

}  // namespace read_paging

std::string read_failure_text(const SafeFileError& error, std::string_view path) {
  using Kind = SafeFileError::Kind;
  switch (error.kind) {
    case Kind::not_found: return fmt::format("File not found: {}", path);
    case Kind::symlink_not_allowed:
      return fmt::format("Symlink blocked: {}. Explain to the user; do not use shell to bypass.", path);
    case Kind::not_regular_file: return fmt::format("Not a regular file: {}", path);
    case Kind::identity_changed:
      return fmt::format("Path identity changed during read: {} (possible TOCTOU). Tell the user; do not retry blindly.", path);
    case Kind::too_large:
      return fmt::format("File too large: {} bytes (max {}). For large files use shell: `tail -n 200 <path>` (Unix) or "
                         "`Get-Content -Tail 200 '<path>'` (Windows).",
                         error.size, error.max_bytes);
    case Kind::invalid_path:
    case Kind::not_text:
    case Kind::io: break;
  }
  return "Failed to read file: " + fmt_safe_file_error(error);
}

std::vector<std::string_view> strip_long_binary_lines(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    // Unlike lines_of, this leaves the "\n" out and keeps a last empty piece: "a\n" gives "a" and
    // "", and an empty text gives one empty piece.
    const std::size_t end = text.find('\n', start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (piece.size() > read_paging::kLongLineBytes && piece.find(' ') == std::string_view::npos) piece = kLongBinaryLineMarker;
    pieces.push_back(piece);
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

std::string_view char_prefix(std::string_view text, std::uint64_t n) {
  // A text has no more characters than bytes, so capping `n` at the byte count changes no result
  // and makes the cast to size_t fit.
  const std::size_t chars = static_cast<std::size_t>(std::min<std::uint64_t>(n, text.size()));
  return text.substr(0, core::truncate_chars(text, chars).size());
}

void append_continuation_notice(std::string& output, std::string_view notice) {
  if (!output.empty()) output += output.ends_with('\n') ? "\n" : "\n\n";
  output += notice;
}

ToolResult paginate_read_output(std::string title, std::string_view text, const ReadWindow& window) {
  const std::vector<std::string_view> lines = read_paging::lines_of(text);
  const std::uint64_t total_lines = lines.size();
  std::string output;
  std::uint64_t taken = 0;
  std::uint64_t stop_line = 0;
  std::uint64_t next_char = 0;
  bool cut = false;
  bool truncated = false;
  std::optional<std::uint64_t> next_offset;
  std::optional<std::uint64_t> next_char_offset;
  std::string notice;

  // An absent limit does not equal 0, so it goes to the other branch. A limit of 0 inside the text
  // returns nothing but names the same position as the next one; an offset at or past the end
  // returns nothing and no next position.
  if (window.limit == 0u || window.offset >= total_lines) {
    if (window.limit == 0u && window.offset < total_lines) {
      truncated = true;
      next_offset = window.offset;
      next_char_offset = window.char_offset;
    }
  } else {
    const std::uint64_t limit = window.limit.value_or(std::numeric_limits<std::uint64_t>::max());
    // Tests for overflow before adding: with no limit and offset 5, the sum would wrap, so the end
    // is total_lines. With 10 lines, offset 4 and limit 3 the end is 7, exclusive.
    const std::uint64_t end =
        std::min(limit > std::numeric_limits<std::uint64_t>::max() - window.offset ? total_lines : window.offset + limit, total_lines);
    stop_line = end;
    for (std::uint64_t index = window.offset; index < end; ++index) {
      const std::uint64_t skip = index == window.offset ? window.char_offset : 0;
      std::string_view line = lines[index];
      // The character offset applies to the first line of the window. One past that line's length
      // empties the line, and reading goes on with the next.
      line.remove_prefix(char_prefix(line, skip).size());
      // Reached when earlier lines filled the budget exactly, so the next window starts at this
      // line. `skip` is nonzero here just when the budget itself is 0, and the position then stays
      // where it was.
      if (taken >= window.max_output_chars) {
        cut = true;
        stop_line = index;
        next_char = skip;
        break;
      }
      const std::uint64_t room = window.max_output_chars - taken;
      const std::uint64_t line_chars = core::count_chars(line);
      if (line_chars <= room) {
        output.append(line);
        taken += line_chars;
        continue;
      }
      output.append(char_prefix(line, room));
      taken += room;
      cut = true;
      stop_line = index;
      // Counted from the start of the whole line, not of the window: char_offset 100 and room for
      // 50 characters give 150.
      next_char = skip + room;
      break;
    }
    if (cut) {
      notice = next_char > 0 ? fmt::format("[Output truncated at {} chars. Use offset={}, char_offset={} to continue.]",
                                           window.max_output_chars, stop_line, next_char)
                             : fmt::format("[Output truncated at {} chars. Use offset={} to continue.]",
                                           window.max_output_chars, stop_line);
    } else if (stop_line < total_lines) {
      notice = fmt::format("[Showing lines {}-{} of {}. Use offset={} to continue.]", window.offset + 1, stop_line,
                           total_lines, stop_line);
    }
    if (!notice.empty()) {
      next_offset = stop_line;
      next_char_offset = cut ? next_char : 0;
    }
    truncated = cut || stop_line < total_lines;
  }
  // An empty text counts as fully read whatever the window. For other texts stop_line stays 0 when
  // no line was visited, so an empty window is not a full read.
  const bool full_read =
      text.empty() || (window.offset == 0 && window.char_offset == 0 && stop_line == total_lines && !truncated);
  // Built before the notice is appended, so the preview holds file text alone; chars_returned
  // leaves the notice out too.
  std::string preview = read_paging::preview_of(output);
  if (!notice.empty()) append_continuation_notice(output, notice);
  return ToolResult{
      .title = std::move(title),
      .output = std::move(output),
      .preview = std::move(preview),
      .data = json::Value{{"full_read", full_read},
                          {"truncated", truncated},
                          {"offset", window.offset},
                          {"char_offset", window.char_offset},
                          {"limit", read_paging::optional_number(window.limit)},
                          {"total_lines", total_lines},
                          {"next_offset", read_paging::optional_number(next_offset)},
                          {"next_char_offset", read_paging::optional_number(next_char_offset)},
                          {"chars_returned", taken},
                          {"max_output_chars", window.max_output_chars}},
      .truncated = truncated,
  };
}

boost::asio::awaitable<std::expected<ToolResult, std::string>> read_disk_file_paged(std::string title,
                                                                                    SafeFilePath path,
                                                                                    ReadWindow window,
                                                                                    ReadTextScreen screen) {
  // The result has two levels: the outer error is a ready text, the inner one a SafeFileError
  // still to be worded.
  auto read = co_await read_text_file_capped(std::move(path));
  if (!read) co_return std::unexpected(std::move(read.error()));
  if (!*read) co_return std::unexpected(read_failure_text(read->error(), title));
  if (!screen) co_return paginate_read_output(std::move(title), **read, window);
  // Screening comes before paging, so line numbers, offsets and total_lines refer to the screened
  // text, not to the file on disk.
  auto shown = screen(std::move(**read));
  if (!shown) co_return std::unexpected(std::move(shown.error()));
  co_return paginate_read_output(std::move(title), *shown, window);
}

}  // namespace orvane::agent
