#include <fmt/format.h>

#include <utility>

#include "agent_tools/total_recall_learning/learning_tools.h"
#include "core/text.h"
#include "total_recall/learning/sensitive_text.h"

namespace orvane::agent {

ToolResult text_tool_result(std::string title, std::string text) {
  constexpr std::size_t kPreviewLines = 12;
  std::string preview = core::first_lines(text, kPreviewLines);
  return ToolResult{.title = std::move(title), .output = std::move(text), .preview = std::move(preview)};
}

void add_masked_note(json::Value& result, std::size_t masked) {
  if (masked == 0) return;
  result["masked_values"] = masked;
  result["note"] = fmt::format("已把 {} 处疑似密码或密钥的值替换为 {}，其余内容已写入；不要把这类值写进总结或笔记",
                               masked, total_recall::learning::kSecretMark);
}

}  // namespace orvane::agent
