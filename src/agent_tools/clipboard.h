#pragma once
// clipboard: the model reads and writes the system clipboard (the context's
// `clipboard`): text, images (handed back as JPEG) and a file placed as a
// file object. In a voice-assistant run whose host access is locked a file
// goes to the clipboard only when the spoken command asks for it. The chat's
// form puts its one-shot approval in front of this same body.
#include <memory>

#include "agent_tools/agent_tool.h"

namespace orvane::agent {

inline constexpr std::size_t kClipboardMaxTextBytes = 524'288;
inline constexpr std::size_t kClipboardMaxImageBytes = 10'485'760;

// The six actions: read_text, write_text, read_image, write_image, write_file, detect.
ToolExecution run_clipboard_tool(json::Value arguments, std::shared_ptr<ToolContext> context);

std::shared_ptr<const AgentTool> make_clipboard_tool();

}  // namespace orvane::agent
