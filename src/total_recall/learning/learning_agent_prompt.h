#pragma once
// The learning agent's system prompt: six fixed Chinese sections, with the
// episode summary rules inside the skills block and the user's knowledge
// catalogue (or an empty one) inside the targets block. Pure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::total_recall::learning {

// Sections joined by one empty line, no final line feed. A blank or absent
// catalogue gives the empty <knowledge_targets> element.
std::string learning_agent_system_prompt(std::optional<std::string_view> knowledge_targets);

// `blanks` spaces before every non-empty line, empty lines left empty, lines
// joined with "\n" and no final line feed ("\r\n" counts as one line end).
std::string indent_lines(std::string_view text, std::size_t blanks);

}  // namespace orvane::total_recall::learning
