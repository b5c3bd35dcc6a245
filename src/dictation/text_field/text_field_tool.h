#pragma once
// text_field: the voice assistant's agent reads and changes the field focused
// when the recording started, through the clipboard access of
// text_field_access.h. Registered only in the voice assistant's tool set:
//   factories.text_field = [access] { return make_text_field_tool(access); };
#include <memory>
#include <string>
#include <string_view>

#include "agent_tools/agent_tool.h"
#include "dictation/text_field/text_field_access.h"

namespace orvane::dictation {

// Curly quotes and dashes as ASCII, runs of white space as one blank, none at the ends.
std::string collapse_whitespace(std::string_view text);

// `access` must outlive the runs that use the tool.
std::shared_ptr<const agent::AgentTool> make_text_field_tool(std::shared_ptr<TextFieldAccess> access);

}  // namespace orvane::dictation
