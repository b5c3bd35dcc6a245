#pragma once
// Small rules around a voice-assistant run that the dictation side shares:
// the text shown when a run fails, and what an error body of the maker's
// account service means for the user, and the debug summary of a
// correction prompt.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/name_tables.h"
#include "skills/skill_entry.h"

namespace orvane::agent {

// The text shown for a failed run: a detail that is a JSON object with a
// string "message" gives that message, any other detail itself; without a
// detail, "llm-not-configured" gives "未配置可用的大模型", any other code
// "zov处理失败，请重试".
std::string agent_failure_notice(std::string_view code, const std::optional<std::string>& detail);

// The account service's login is no longer valid.
struct AccountLoginExpired {
  bool operator==(const AccountLoginExpired&) const = default;
};
// A failure of the model behind the account service, with its user-facing text.
struct AccountServiceFailure {
  std::string code;  // "llm-error"
  std::string message;
  bool operator==(const AccountServiceFailure&) const = default;
};
using AccountServiceError = std::variant<AccountLoginExpired, AccountServiceFailure>;

// By substrings of the lower-cased body, the first rule that matches:
// expired login, rate limit, time-out ("504" anywhere), unavailable ("502").
std::optional<AccountServiceError> classify_account_service_error(std::string_view body);
// The chat's wording of the same: "登录已过期，请重新登录后继续使用助理。" for an
// expired login, the failure's message otherwise; none without a class.
std::optional<std::string> account_chat_error_message(std::string_view body);

// An answer text that says something: present and not blank, or carrying a
// second part (the Codex bridge's reply with its delivery data).
bool is_non_blank(const std::optional<std::string>& text, bool has_second_part);

// What a correction prompt is made of, for the debug log: counts of each
// part, the organise level, the names of the voice-input skills it lists and
// the base prompt. The full prompt holds the user's dictionary and memory and
// is never written. `caller` tags the line ("AI Correction", ...).
struct VoiceInputPrompt {
  std::string_view provider;
  config::VoiceInputOrganizeLevel organize_level = config::VoiceInputOrganizeLevel::raw;
  std::string_view base_prompt;
  std::string_view full_prompt;
  std::string_view dictionary;
  std::optional<std::string_view> preference;  // absent: counts 0
  std::string_view memory;
  const std::vector<skills::SkillEntry>& skills;  // the skills handed to the prompt
};
void log_voice_input_prompt_summary(std::string_view caller, const VoiceInputPrompt& prompt);

}  // namespace orvane::agent
