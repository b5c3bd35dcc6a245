#pragma once
// The two shaping stages of a dictated text. The user's rules run on the
// recognised transcript and give the working text (stored as
// `normalized_text`); output shaping runs on the text about to be delivered:
// the built-in rules, trailing full stops, Traditional Chinese by locale.
// Pure functions apart from their log lines; any thread.
#include <optional>
#include <string>

namespace orvane::config {
struct AppConfig;
}

namespace orvane::dictation {

struct UserRulesResult {
  std::string working_text;
  // The working text when the rules were on (and their text parsed); else none.
  std::optional<std::string> normalized_text;
};

// Whose log lines the rules write: a live dictation's or a retry's.
enum class RulesLog { dictation, retry };

// The rule text is parsed anew for every call, so edits apply to the next text.
UserRulesResult apply_user_rules(const std::string& transcript, const config::AppConfig& config,
                                 RulesLog log_as = RulesLog::dictation);

// Built-in rules, removal of trailing "." and "。" when switched on, and the
// conversion to Traditional Chinese for zh-TW, zh-HK, zh-MO and zh-Hant.
std::string shape_output(std::string text, const config::AppConfig& config);

}  // namespace orvane::dictation
