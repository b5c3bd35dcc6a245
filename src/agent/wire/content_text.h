#pragma once
// The text of a conversation message's "content", as the Responses body,
// compaction and the transcripts read it, and the walk over the
// conversation's roles that every provider body is built by.
#include <optional>
#include <span>
#include <string>

#include "json/value.h"

namespace orvane::agent {

// None when the content is absent; a string as it is; an array as the
// "text" strings of its elements (whatever their "type") joined with "\n";
// any other value as its compact JSON text.
std::optional<std::string> content_text(const json::Value* content);

// Hands each message of `conversation` with the role "system", "user", "tool"
// or "assistant" to that role's handler, in order; other messages are skipped.
template <class System, class User, class Tool, class Assistant>
void for_each_role(std::span<const json::Value> conversation, System&& system, User&& user, Tool&& tool,
                   Assistant&& assistant) {
  for (const json::Value& message : conversation) {
    const std::string* role = json::find_string(message, "role");
    if (!role) continue;
    if (*role == "system") {
      system(message);
    } else if (*role == "user") {
      user(message);
    } else if (*role == "tool") {
      tool(message);
    } else if (*role == "assistant") {
      assistant(message);
    }
  }
}

}  // namespace orvane::agent
