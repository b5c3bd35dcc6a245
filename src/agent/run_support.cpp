/*
 * Turns failures into text for the user and sums up a prompt for the debug log, without state of
 * its own. An error body of the account service is sorted by an ordered rule table, and the chat
 * wording is built on that result. The notice for a failed run takes a separate path, from a code
 * and an optional detail.
 */
#include "agent/run_support.h"

#include <array>

#include <fmt/ranges.h>

#include "agent_records/log_target.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"
#include "skills/prompt/voice_input_skills.h"

namespace orvane::agent {

namespace run_support {

// Either needle is enough for a rule to match. Needles must be written in lower case, because they
// are looked for in a lower-cased body.
struct FailureRule {
  std::array<std::string_view, 2> needles;  // an empty needle is no needle
  std::string_view message;  // empty: the expired login
};

// In this order: the first rule with a needle in the body decides.
constexpr std::array<FailureRule, 4> kAccountFailureRules = {{
    {{"no_session", "authentication_error"}, ""},
    {{"rate_limit_exceeded", ""}, "请求过于频繁，请稍后再试"},
    {{"upstream_timeout", "504"}, "模型响应超时，请稍后重试"},
    {{"upstream_error", "502"}, "模型服务暂时不可用，请稍后重试"},
}};

}  // namespace run_support

std::string agent_failure_notice(std::string_view code, const std::optional<std::string>& detail) {
  if (detail) {
    // A detail that does not parse, or has no string "message", falls through and is shown whole:
    // {"message":"x"} gives x, while {"code":1} is shown as it stands.
    if (auto parsed = json::parse(*detail)) {
      if (const std::string* message = json::find_string(*parsed, "message")) return *message;
    }
    return *detail;
  }
  return code == "llm-not-configured" ? "未配置可用的大模型" : "zov处理失败，请重试";
}

std::optional<AccountServiceError> classify_account_service_error(std::string_view body) {
  const std::string lowered = core::unicode_lower(body);
  // The order settles bodies that fit several rules: one with both "rate_limit_exceeded" and "502"
  // gets the rate limit text, as that rule stands earlier.
  for (const auto& rule : run_support::kAccountFailureRules) {
    for (const std::string_view needle : rule.needles) {
      // The empty needle has to be skipped, since find reports an empty string at position 0 and
      // the rule would match every body.
      if (needle.empty() || lowered.find(needle) == std::string::npos) continue;
      if (rule.message.empty()) return AccountLoginExpired{};
      return AccountServiceFailure{"llm-error", std::string(rule.message)};
    }
  }
  return std::nullopt;
}

std::optional<std::string> account_chat_error_message(std::string_view body) {
  const auto classified = classify_account_service_error(body);
  if (!classified) return std::nullopt;
  // An expired login has no message of its own, so its wording is supplied here.
  if (std::holds_alternative<AccountLoginExpired>(*classified)) return "登录已过期，请重新登录后继续使用助理。";
  return std::get<AccountServiceFailure>(*classified).message;
}

bool is_non_blank(const std::optional<std::string>& text, bool has_second_part) {
  // The second part excuses a blank text but not an absent one.
  return text && (has_second_part || !core::is_blank(*text));
}

void log_voice_input_prompt_summary(std::string_view caller, const VoiceInputPrompt& prompt) {
  // Leaves before the counting and the list of names, which would be wasted work with debug
  // logging off.
  if (!log::enabled(log::Level::debug, kLogTarget)) return;
  // Parts are counted after trimming, so one made of white space logs 0. The base and full prompt
  // are counted untrimmed.
  const auto trimmed_chars = [](std::string_view text) { return core::count_chars(core::trim_white_space(text)); };
  const std::vector<std::string> names = skills::prompt_skill_names(prompt.skills, skills::SkillScope::voice_input);
  log::debug(kLogTarget,
             "[{}] VoiceInput system prompt sent to provider={} (debug, sanitized): full_prompt_chars={}, "
             "base_prompt_chars={}, organize_level={}, dictionary_chars={}, preference_chars={}, memory_chars={}, "
             "skill_count={}, skill_names={}\n# base system prompt\n{}",
             caller, prompt.provider, core::count_chars(prompt.full_prompt), core::count_chars(prompt.base_prompt),
             config::organize_level_name(prompt.organize_level), trimmed_chars(prompt.dictionary),
             prompt.preference ? trimmed_chars(*prompt.preference) : 0, trimmed_chars(prompt.memory), names.size(),
             names.empty() ? std::string("none") : fmt::format("{}", fmt::join(names, ", ")), prompt.base_prompt);
}

}  // namespace orvane::agent
