/*
 * Checks how frontend labels are cleaned: trimmed, disallowed characters replaced, overlong text
 * cut, and "unknown" when nothing is left.
 */
#include "log/sanitize.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace orvane::log {
namespace {

// n times "a", then `tail`.
std::string a_run(std::size_t n, std::string_view tail = "") { return fmt::format("{}{}", std::string(n, 'a'), tail); }

TEST(SanitizeFrontendLogText, CleansLabels) {
  // Replacement and length go by character, not byte: three Chinese characters give "___", and 95
  // letters leave room for one more.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"settings-page.save:v2_ok", "settings-page.save:v2_ok"},
      {"  save button  ", "save_button"},
      {"a/b c", "a_b_c"},
      {"设置页", "___"},
      {"\tsave\n", "save"},
      {"x\u3000y", "x_y"},
      {"a\x01"
       "b",
       "a_b"},
      {"     ", "unknown"},
      {"", "unknown"},
      {a_run(200), a_run(96)},
      {a_run(95, "中文"), a_run(95, "_")},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_frontend_log_text(input), expected) << input;
}

}  // namespace
}  // namespace orvane::log
