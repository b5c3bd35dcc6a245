#pragma once
// What the user is told when an assistant run failed: the account service's
// own error classes for its provider, else the model service's failure class
// (net/model_failure.h), as the chat and the provider test tell it; the
// provider's own words stay in the log. Pure.
#include <string>
#include <string_view>

namespace orvane::dictation {

struct AssistantNotice {
  std::string kind;  // the notification card: "llm-error"
  std::string message;
  bool operator==(const AssistantNotice&) const = default;
};

AssistantNotice classify_assistant_failure(std::string_view provider, std::string_view failure);

}  // namespace orvane::dictation
