#include <utility>

#include "agent_tools/total_recall_learning/learning_tools.h"
#include "core/text.h"

namespace orvane::agent {

ToolResult text_tool_result(std::string title, std::string text) {
  constexpr std::size_t kPreviewLines = 12;
  std::string preview = core::first_lines(text, kPreviewLines);
  return ToolResult{.title = std::move(title), .output = std::move(text), .preview = std::move(preview)};
}

}  // namespace orvane::agent
