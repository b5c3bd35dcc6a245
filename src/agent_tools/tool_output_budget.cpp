#include "agent_tools/tool_output_budget.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

#include "agent/files/read_paging.h"
#include "core/text.h"

namespace orvane::agent {
namespace tool_output_budget {

constexpr std::size_t kMinOutputChars = 2000;
constexpr std::size_t kMaxOutputChars = 16000;
constexpr std::size_t kMinBase64Run = 200;
constexpr std::size_t kKeyWindowChars = 2000;
constexpr std::size_t kMaxTailChars = 4000;
constexpr std::size_t kTailPercent = 30;
constexpr std::string_view kDataPrefix = "data:";
constexpr std::string_view kBase64Tag = "base64,";

constexpr std::array<std::string_view, 8> kFailureWords = {"error",     "exception", "failed",      "fatal",
                                                           "traceback", "panic",     "stack trace", "exit code"};
constexpr std::array<std::string_view, 5> kOutcomeWords = {"total", "summary", "result", "complete", "finished"};

bool is_base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=';
}

bool contains_any(std::string_view text, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// Byte length of the first `chars` characters of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t chars) { return core::truncate_chars(text, chars).size(); }

// The head cut before its last line break when that break lies in its last fifth.
std::string_view snap_head(std::string_view head) {
  const std::size_t line_break = head.rfind('\n');
  if (line_break != std::string_view::npos && line_break > head.size() * 4 / 5) return head.substr(0, line_break);
  return head;
}

bool end_matters(std::string_view output, std::size_t chars) {
  const std::string_view window = output.substr(prefix_bytes(output, chars > kKeyWindowChars ? chars - kKeyWindowChars : 0));
  const std::string lowered = core::unicode_lower(window);
  if (contains_any(lowered, kFailureWords)) return true;
  if (core::trim_white_space_end(lowered).ends_with('}')) return true;
  return contains_any(lowered, kOutcomeWords);
}

}  // namespace tool_output_budget

ToolOutputLimits tool_output_limits_for_window(std::uint64_t window) {
  using namespace tool_output_budget;
  const std::uint64_t scaled = window * 120 / 100;
  ToolOutputLimits limits;
  limits.max_output_chars = static_cast<std::size_t>(std::clamp<std::uint64_t>(scaled, kMinOutputChars, kMaxOutputChars));
  limits.read_file_max_output_chars = window < 128000 ? 24000 : window < 200000 ? 80000 : 120000;
  return limits;
}

bool is_document_reader_tool(std::string_view tool_name) {
  return tool_name == "read_file" || tool_name == "read_knowledge_note";
}

std::string remove_base64_data_urls(std::string_view text) {
  using namespace tool_output_budget;
  constexpr std::size_t npos = std::string_view::npos;
  std::string out;
  std::size_t copied = 0;  // the text before this is in `out`
  // The first ";" after the last position asked for (npos: none), and the
  // length of the base64 run after the ";base64," at `run_of`. Candidates
  // only move forward and every "data:" before one ";" shares both, so each
  // byte is scanned a bounded number of times however many "data:" there are.
  std::size_t semicolon = text.find(';');
  std::size_t run_of = npos;
  std::size_t run_length = 0;
  auto first_semicolon_from = [&](std::size_t position) {
    if (semicolon == npos || semicolon >= position) return semicolon;
    semicolon = text.find(';', position);
    return semicolon;
  };
  for (std::size_t start = text.find(kDataPrefix); start != npos; start = text.find(kDataPrefix, start + 1)) {
    const std::size_t media_from = start + kDataPrefix.size();
    const std::size_t media_end = first_semicolon_from(media_from);
    if (media_end == npos) break;            // no ";" after this "data:", nor after any later one
    if (media_end == media_from) continue;  // the media type needs one character
    if (text.substr(media_end + 1, kBase64Tag.size()) != kBase64Tag) continue;
    const std::size_t data_from = media_end + 1 + kBase64Tag.size();
    if (run_of != media_end) {
      run_of = media_end;
      run_length = 0;
      while (data_from + run_length < text.size() && is_base64_char(text[data_from + run_length])) ++run_length;
    }
    if (run_length < kMinBase64Run) continue;
    out.append(text.substr(copied, start - copied));
    out.append(kBase64DataRemoved);
    copied = data_from + run_length;
    start = copied - 1;  // matches do not overlap: the next one starts after this one
  }
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

std::string sanitize_tool_output(std::string_view tool_name, std::string_view output) {
  if (is_document_reader_tool(tool_name)) return std::string(output);
  const std::string without_data = remove_base64_data_urls(output);
  std::string out;
  out.reserve(without_data.size());
  bool first = true;
  for (std::string_view piece : strip_long_binary_lines(without_data)) {
    if (!first) out.push_back('\n');
    out.append(piece);
    first = false;
  }
  return out;
}

std::string truncate_tool_output(std::string_view output, std::size_t limit) {
  using namespace tool_output_budget;
  const std::size_t chars = core::count_chars(output);
  const std::string notice = fmt::format("\n\n(Output truncated: {} \u2192 {} chars)", chars, limit);
  const std::size_t notice_chars = core::count_chars(notice);
  const std::size_t budget = limit > notice_chars ? limit - notice_chars : 0;
  const std::size_t marker_chars = core::count_chars(kOmissionMarker);

  std::string out;
  if (budget > marker_chars + kMaxTailChars && end_matters(output, chars)) {
    const std::size_t tail_chars = std::min(budget * kTailPercent / 100, kMaxTailChars);
    const std::size_t head_chars = budget - marker_chars - tail_chars;
    std::string_view tail = output.substr(prefix_bytes(output, chars > tail_chars ? chars - tail_chars : 0));
    if (const std::size_t line_break = tail.find('\n'); line_break != std::string_view::npos) tail.remove_prefix(line_break + 1);
    out.append(snap_head(output.substr(0, prefix_bytes(output, head_chars))));
    out.append(kOmissionMarker);
    out.append(tail);
  } else {
    out.append(snap_head(output.substr(0, prefix_bytes(output, budget))));
  }
  out.append(notice);
  return out;
}

}  // namespace orvane::agent
