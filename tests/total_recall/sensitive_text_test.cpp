// The secret detector every learned text passes: the forms of credentials
// users keep in their notes are found, however they are wrapped, and the
// words of ordinary work about tokens and passwords are not mistaken for them.
#include "total_recall/learning/sensitive_text.h"

#include <gtest/gtest.h>

#include "secret_forms.h"

namespace orvane::total_recall::learning {
namespace {

TEST(SensitiveText, FindsEverySecretForm) {
  for (const auto& [form, text] : fixture::kSecretForms) EXPECT_TRUE(contains_sensitive_text(text)) << form;
  for (const auto& [form, text] : fixture::kSecretTerms) EXPECT_TRUE(contains_sensitive_text(text)) << form;
}

TEST(SensitiveText, LetsOrdinaryWorkThrough) {
  for (const std::string_view text : fixture::kOrdinaryTexts) EXPECT_FALSE(contains_sensitive_text(text)) << text;
  // Near misses: a value too short or of no random look, a number outside the
  // card ranges or failing the check, an identifier, a digest, a UUID.
  for (const std::string_view text : {
           "max_tokens: 4096",
           "password: ****",
           "the password is required",
           "pin the tab",
           "sk-abc123",
           "订单号 1714550400000",
           "卡号 4111 1111 1111 1112",
           "TotalRecallLearningCandidateV2Handler",
           "提交 3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d6c5b4a39 修复了登录",
           "550e8400-e29b-41d4-a716-446655440000",
           "task-management-system-2024",
           "Tokio", "skate", "OpenAI",
       }) {
    EXPECT_FALSE(contains_sensitive_text(text)) << text;
  }
}

TEST(SensitiveText, LooksInsideJoinedLinesAndBase64) {
  // Neither half of the key is one on its own line.
  EXPECT_FALSE(contains_sensitive_text("sk-proj-4fT9abcd"));
  EXPECT_TRUE(contains_sensitive_text("key:\n  sk-proj-4fT9abcd\n  EFGH0123456789xyzQ\n"));
  // "密码：Tw2024!x" and a wrapped base64 of an sk- key.
  EXPECT_TRUE(contains_sensitive_text("备注 5a+G56CB77yaVHcyMDI0IXg= 完"));
  EXPECT_TRUE(contains_sensitive_text("c2stcHJvai00ZlQ5YWJjZEVG\nR0gwMTIzNDU2Nzg5eHl6UQ=="));
}

}  // namespace
}  // namespace orvane::total_recall::learning
