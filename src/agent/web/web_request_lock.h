#pragma once
// What a voice run may send out. It runs unattended, so once a host file's
// text or a command's output has entered it, whatever it read could leave
// with its next request: from then on its web requests (http_request, a
// web page read, an address opened) are refused unless the spoken command
// itself asks for a web request, as host files are unless it names one.
// Any thread.
#include <optional>
#include <string>
#include <string_view>

#include "agent/tool_context.h"

namespace orvane::agent {

// The spoken command asks for a web request (Chinese words, or whole English words).
bool command_asks_for_web_request(std::string_view command);

// A host file's text or a command's output has been handed to the model.
void note_host_content_entered(const ToolContext& context);

// The refusal of a web request in this run, or none when it may go out.
std::optional<std::string> web_request_lock_refusal(const ToolContext& context);

}  // namespace orvane::agent
