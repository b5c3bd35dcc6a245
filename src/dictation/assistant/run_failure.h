#pragma once
// What the user is told when an assistant run failed (its notification, its
// card and its history record): the account service's own error classes for
// its provider, else a text by the status or word the failure names, else
// "AI 处理失败: " and the failure's first 60 characters, with URLs and
// credentials masked. Pure.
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
