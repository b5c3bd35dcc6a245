/*
 * Judges an answer by its text alone and keeps no state between calls. One rule splits the text
 * into lines and peels off a single enclosing fence; the other matches fixed Chinese and English
 * phrases against a compacted copy. The bundle check applies them in that order, so the phrases
 * are looked for in the unwrapped body.
 */
#include "agent/reply_checks/reply_text.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "agent/prompt_text.h"
#include "core/text.h"

namespace orvane::agent {

namespace reply_text {

// Lines at "\n", each without a final "\r".
std::vector<std::string_view> split_lines(std::string_view text) {
  // The lines are views into the text and must not outlive it. A final line break adds no empty
  // line: "a\r\nb\n" gives "a" and "b", and an empty text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  for (const std::string_view prefix : prefixes) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const std::string_view part : parts) {
    if (text.find(part) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace reply_text

std::optional<std::string> unwrap_code_fence(std::string_view text) {
  const std::vector<std::string_view> lines = reply_text::split_lines(core::trim_white_space(text));
  if (lines.size() < 2) return std::nullopt;
  const std::string_view first = core::trim_white_space(lines.front());
  if (!first.starts_with("```")) return std::nullopt;
  // A line of backticks alone has no other character to find, so min turns npos into the line's
  // length and the info part is empty. A backtick further along the line means inline code, not an
  // opening fence.
  const std::string_view info = first.substr(std::min(first.find_first_not_of('`'), first.size()));
  if (info.find('`') != std::string_view::npos) return std::nullopt;
  if (core::trim_white_space(lines.back()) != "```") return std::nullopt;
  std::string inner;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    // A fence between the first and last line means several blocks. Without this test, two blocks
    // with prose between them would be taken for one.
    if (core::trim_white_space_start(lines[i]).starts_with("```")) return std::nullopt;
    if (i > 1) inner += '\n';
    inner += lines[i];
  }
  std::string body = core::trimmed(inner);
  if (body.empty()) return std::nullopt;
  return body;
}

bool looks_like_agent_status_report(std::string_view text) {
  using reply_text::contains_any;
  using reply_text::starts_with_any;
  const std::string_view trimmed = core::trim_white_space(text);
  if (trimmed.empty()) return false;
  // The Chinese phrases are looked for in the compacted text, the English ones in its lower-cased
  // copy, so those match in any case.
  const std::string compact = compact_lines(trimmed);
  const std::string lower = core::unicode_lower(compact);
  const std::string_view c = compact;
  const std::string_view l = lower;
  if (starts_with_any(c, {"看截图", "根据截图", "基于截图", "从截图", "按照模板", "按照打招呼模板"})) return true;
  if (starts_with_any(l, {"based on the screenshot", "looking at the screenshot", "from the screenshot",
                          "according to the screenshot", "per the template", "following the template"})) {
    return true;
  }
  // Neither half is enough alone: a text may say "未发送" as real content, so a word for having
  // filled or written something must appear too.
  if (contains_any(c, {"未发送"}) && contains_any(c, {"已填", "已写", "已生成"})) return true;
  if (contains_any(l, {"not sent"}) && contains_any(l, {"filled", "wrote", "generated", "drafted"})) return true;
  // The openings below could also start real content, so they count only in a text of at most 80
  // characters. The rules above apply at any length.
  if (core::count_chars(c) > 80) return false;
  return starts_with_any(c, {"任务完成", "操作完成", "已执行完成", "已打开", "已复制", "已保存", "已设置"}) ||
         starts_with_any(l, {"task complete", "i've filled in", "i have filled in", "i've filled the",
                             "i've opened the", "i've copied the", "i've saved the", "filled in the"});
}

}  // namespace orvane::agent
