#pragma once
// An image given to a model beside the conversation (a chat attachment, a
// screenshot, a note's picture): its Base64 bytes and how the prompt names it.
#include <optional>
#include <string>

namespace orvane::agent {

struct ContextImage {
  std::string data;                 // Base64
  std::string label;                // e.g. "聊天附件 2"
  std::optional<std::string> path;  // where it came from, when it is a file
  bool operator==(const ContextImage&) const = default;
};

}  // namespace orvane::agent
