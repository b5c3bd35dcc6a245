#pragma once
// Two rules about an answer's text before it is pasted: an answer that is one
// fenced code block goes in without its fence, and a text that reports on the
// work instead of being the content is recognised. Pure.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::agent {

// What lies inside a fence that wraps the whole text; nothing when it is not
// one fenced block or the block is empty.
std::optional<std::string> unwrap_code_fence(std::string_view text);

// "根据截图…", "Task complete.", "已填好，未发送": words about the work.
bool looks_like_agent_status_report(std::string_view text);

}  // namespace orvane::agent
