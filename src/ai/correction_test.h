#pragma once
// The settings page's check of a correction provider: one real correction
// with the configuration being edited (never the stored one), reported as
// the page shows it.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ai/correction_request.h"
#include "config/app_config.h"
#include "config/dictionary/prompt_sections.h"
#include "core/result.h"

namespace orvane::ai {

// What the test takes from outside the correction module, read by the caller.
struct CorrectionTestContext {
  std::optional<std::string> login_token;  // the account provider's credential
  std::string dictionary_lines;            // the user dictionary as prompt lines
  std::string style_text;                  // the style memory
  config::SkillsSection skills;            // unset: no skills section
  // Writes the prompt's debug summary (the caller knows the skills); unset: none.
  std::function<void(std::string_view provider, std::string_view base_prompt, std::string_view full_prompt)>
      log_prompt_summary;
};

// The sentence corrected when the page gives no test text.
inline constexpr std::string_view kCorrectionTestSample =
    "AI语音输入法比打字快4倍，AI对话、AI编程、文档创作、聊天回复，所有应用都支持语音输入";

// The success report or the failure message (the command's error text).
boost::asio::awaitable<Result<std::string>> test_ai_correction(config::AppConfig config,
                                                               std::optional<std::string> test_text,
                                                               CorrectionTestContext context);

// The last line of a test report: "\n\n📊 Token 使用：..." with the total,
// prompt and completion counts; empty without a usage.
std::string token_usage_report_line(const std::optional<TokenUsage>& usage);
// "✅ 测试成功！..." with the elapsed time and, when reported, the token usage.
std::string correction_test_report(std::string_view provider, std::string_view model, std::string_view text,
                                   std::string_view corrected, std::chrono::milliseconds elapsed,
                                   const std::optional<TokenUsage>& usage);
// The user's reading of a failed correction: a text by the status or word
// the error names, the error itself under a refused test text (the service
// answers), else "测试失败: " and the error; URLs and credentials masked.
std::string correction_test_failure(std::string_view error);

}  // namespace orvane::ai
