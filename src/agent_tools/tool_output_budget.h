#pragma once
// How much of a tool's output reaches the model: the two character budgets
// taken from the model's context window, the removal of inline base64 data
// and minified lines, and the head-and-tail trimming of an over-long output.
// Pure; any thread may call. Counts are Unicode scalar values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::agent {

inline constexpr std::string_view kBase64DataRemoved = "[base64 data removed]";
inline constexpr std::string_view kOmissionMarker = "\n\n\u26A0\uFE0F [... middle content omitted \u2014 showing head and tail ...]\n\n";

struct ToolOutputLimits {
  std::size_t max_output_chars = 0;            // every tool but the two document readers
  std::size_t read_file_max_output_chars = 0;  // read_file and read_knowledge_note
  bool operator==(const ToolOutputLimits&) const = default;
};

ToolOutputLimits tool_output_limits_for_window(std::uint64_t context_window_tokens);

// read_file and read_knowledge_note: never sanitised, their own budget, and
// not trimmed again when they already returned a page.
bool is_document_reader_tool(std::string_view tool_name);

// Every data URL with 200 or more base64 characters replaced by the marker,
// then every long line without a space; the document readers' output as it is.
std::string sanitize_tool_output(std::string_view tool_name, std::string_view output);
// "data:<anything but ;>;base64,<200 or more of A-Z a-z 0-9 + / =>" replaced
// by the marker: leftmost, non-overlapping, longest matches, in linear time.
std::string remove_base64_data_urls(std::string_view text);

// `output` (more than `limit` characters) cut to its head, and its tail when
// the end matters (errors, summaries, a closing "}"), with the closing notice.
std::string truncate_tool_output(std::string_view output, std::size_t limit);

}  // namespace orvane::agent
