// The secret detector every learned text passes, over the table of cases
// users keep in their notes, both ways, and over links to the captured
// applications' own documents, which are never a secret.
#include "total_recall/learning/sensitive_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "secret_forms.h"

namespace orvane::total_recall::learning {
namespace {

TEST(SensitiveText, JudgesEveryCaseOfTheTable) {
  for (const auto& [kind, text, secret] : fixture::kTextCases) {
    EXPECT_EQ(contains_sensitive_text(text), secret) << kind << ": " << text;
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

// Links to documents of Feishu and Tencent Docs, with random ids as the
// services mint them, alone and in a sentence: none is refused.
TEST(SensitiveText, NoRandomDocumentLinkIsRefused) {
  std::mt19937 random(146);
  constexpr std::string_view kBase62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const auto id = [&](std::size_t length) {
    std::string text;
    std::uniform_int_distribution<std::size_t> pick(0, kBase62.size() - 1);
    for (std::size_t i = 0; i < length; ++i) text += kBase62[pick(random)];
    return text;
  };
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    for (const std::string& link : {"https://acme" + std::to_string(i) + ".feishu.cn/docx/" + id(27),
                                    "https://acme.feishu.cn/wiki/" + id(27), "https://acme.feishu.cn/base/" + id(27),
                                    "https://docs.qq.com/doc/" + id(18)}) {
      for (const std::string& text : {link, "会议纪要见 " + link + " ，第三节是排期"}) {
        if (contains_sensitive_text(text)) {
          ++refused;
          ADD_FAILURE() << text;
        }
      }
    }
  }
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace orvane::total_recall::learning
