#pragma once
// Long texts handed to a model: the paging of read_file (a window of lines
// and characters, one continuation notice naming the arguments of the next
// window, and metadata stating the same positions), the disk read feeding
// it, and the line filter that keeps minified or binary lines out of other
// tools' outputs. Characters are Unicode scalar values; no cut splits one.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agent/files/safe_file.h"
#include "agent/tool_result.h"

namespace orvane::agent {

inline constexpr std::string_view kLongBinaryLineMarker = "[long binary/minified line removed]";

// The pieces of `text` between "\n" characters (a "\r" stays in its piece,
// and an empty last piece stays), each piece of more than 2000 bytes without
// a space (U+0020) replaced by the marker. Joined with "\n" they give `text`
// back byte for byte apart from the replacements. Views into `text`.
std::vector<std::string_view> strip_long_binary_lines(std::string_view text);

// Where a read starts and how much it may take. `limit` absent: no line limit.
struct ReadWindow {
  std::uint64_t offset = 0;       // 0-based first line
  std::uint64_t char_offset = 0;  // characters skipped in that line
  std::optional<std::uint64_t> limit{};
  std::uint64_t max_output_chars = 0;
};

// The longest prefix of `text` with at most `n` characters.
std::string_view char_prefix(std::string_view text, std::uint64_t n);
// "\n" (after a text ending in one) or "\n\n" before the notice; an empty output becomes the notice.
void append_continuation_notice(std::string& output, std::string_view notice);

// The window of `text` with its notice, its preview of 20 lines and its ten
// metadata keys. Pure; never fails.
ToolResult paginate_read_output(std::string title, std::string_view text, const ReadWindow& window);

// What the model may see of a file's whole text: the text (perhaps
// changed), or the refusal it is given instead.
using ReadTextScreen = std::function<std::expected<std::string, std::string>(std::string text)>;

// The text the model is given for a failed read, `title` standing for the path.
std::string read_failure_text(const SafeFileError& error, std::string_view title);

// The file read through the checked open (links refused, 5 MiB cap, UTF-8)
// on the blocking pool, passed through `screen` when one is given, then
// paged; or the text the model is given for the failure, `title` standing
// for the path.
boost::asio::awaitable<std::expected<ToolResult, std::string>> read_disk_file_paged(std::string title,
                                                                                    SafeFilePath path,
                                                                                    ReadWindow window,
                                                                                    ReadTextScreen screen = {});

}  // namespace orvane::agent
