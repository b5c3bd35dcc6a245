// The secret filters every learned text passes, over the table of cases
// users keep in their notes, both ways; over links to the captured
// applications' own documents, parcel numbers and embedded images, which are
// never a secret; and over mainland ID numbers, which always are.
#include "total_recall/learning/sensitive_text.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "core/base64.h"
#include "secret_forms.h"

namespace orvane::total_recall::learning {
namespace {

TEST(SensitiveText, JudgesEveryCaseOfTheTable) {
  for (const auto& [kind, text, verdict] : fixture::kTextCases) {
    EXPECT_EQ(contains_sensitive_text(text), verdict != fixture::Verdict::ordinary) << kind << ": " << text;
    EXPECT_EQ(holds_secret_value(text), verdict == fixture::Verdict::secret) << kind << ": " << text;
  }
}

// The dictionary's words are looked for with the white space gone and in
// small letters; its prefixes only at the start.
TEST(SensitiveText, TheDictionaryRuleReadsTheCompactLowerCaseForm) {
  for (const char* text : {"Pass Word", "TOKEN", "api\tkey", "A P I _ K E Y", "密 码", "  sk-x", "Sk_abc", "GHP_x"}) {
    EXPECT_TRUE(contains_sensitive_text(text)) << text;
    EXPECT_FALSE(holds_secret_value(text)) << text;
  }
  for (const char* text : {"用 sk-x 开头", "the xox game", "pass", "密", "Tokio"}) {
    EXPECT_FALSE(contains_sensitive_text(text)) << text;
  }
}

TEST(SensitiveText, LooksInsideJoinedLinesAndBase64) {
  // Neither half of the key is one on its own line.
  EXPECT_FALSE(holds_secret_value("sk-proj-4fT9abcd"));
  EXPECT_TRUE(holds_secret_value("key:\n  sk-proj-4fT9abcd\n  EFGH0123456789xyzQ\n"));
  // "密码：Tw2024!x" and a wrapped base64 of an sk- key.
  EXPECT_TRUE(holds_secret_value("备注 5a+G56CB77yaVHcyMDI0IXg= 完"));
  EXPECT_TRUE(holds_secret_value("c2stcHJvai00ZlQ5YWJjZEVG\nR0gwMTIzNDU2Nzg5eHl6UQ=="));
}

std::string random_text(std::mt19937& random, std::string_view alphabet, std::size_t length) {
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += alphabet[pick(random)];
  return text;
}

constexpr std::string_view kDigits = "0123456789";

// Links to documents of Feishu and Tencent Docs, with random ids as the
// services mint them, alone and in a sentence: none is refused.
TEST(SensitiveText, NoRandomDocumentLinkIsRefused) {
  std::mt19937 random(146);
  constexpr std::string_view kBase62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int refused = 0;
  for (int i = 0; i < 200; ++i) {
    for (const std::string& link : {"https://acme" + std::to_string(i) + ".feishu.cn/docx/" + random_text(random, kBase62, 27),
                                    "https://acme.feishu.cn/wiki/" + random_text(random, kBase62, 27),
                                    "https://acme.feishu.cn/base/" + random_text(random, kBase62, 27),
                                    "https://docs.qq.com/doc/" + random_text(random, kBase62, 18)}) {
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

// Valid mainland ID numbers (a region's code, a real birth date, the check
// digit of ISO 7064 MOD 11-2), ending in a digit and in X, alone and in
// sentences: every one is refused.
TEST(SensitiveText, EveryMainlandIdNumberIsRefused) {
  constexpr std::array<std::string_view, 12> kRegions = {"110105", "310104", "440305", "510107", "330106", "320102",
                                                         "420106", "610113", "500103", "210102", "350203", "650102"};
  constexpr std::array<int, 17> kWeights = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  std::mt19937 random(154);
  std::uniform_int_distribution<std::size_t> region(0, kRegions.size() - 1);
  std::uniform_int_distribution<int> year(1940, 2010), month(1, 12), day(1, 28);
  int ending_in_x = 0, ending_in_digit = 0, refused = 0, tried = 0;
  while (ending_in_x < 100 || ending_in_digit < 400) {
    char birth[9];
    std::snprintf(birth, sizeof birth, "%04d%02d%02d", year(random), month(random), day(random));
    std::string body = std::string(kRegions[region(random)]) + birth + random_text(random, kDigits, 3);
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) sum += (body[i] - '0') * kWeights[i];
    const char check = "10X98765432"[sum % 11];
    if (check == 'X' ? ending_in_x >= 100 : ending_in_digit >= 400) continue;
    ++(check == 'X' ? ending_in_x : ending_in_digit);
    const std::string id = body + check;
    for (const std::string& text : {id, "身份证号 " + id, "他的证件 " + id + " 已核验", "编号：" + id}) {
      ++tried;
      if (holds_secret_value(text)) {
        ++refused;
      } else {
        ADD_FAILURE() << text;
      }
    }
  }
  EXPECT_EQ(refused, tried);
}

// Parcel numbers in the couriers' formats (a tenth of the all-digit ones
// pass the card check by chance) and Markdown images written as data URIs,
// alone and in sentences: none is refused, not even as a dictionary text.
TEST(SensitiveText, NoParcelNumberOrEmbeddedImageIsRefused) {
  constexpr std::string_view kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view kCapitalsAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::mt19937 random(1154);
  const auto parcel = [&](int courier) -> std::string {
    switch (courier) {
      case 0: return std::string(random() % 2 ? "43" : "46") + random_text(random, kDigits, 11);  // Yunda
      case 1: return "7" + random_text(random, kDigits, 11);                                      // ZTO
      case 2: return "75" + random_text(random, kDigits, 12);
      case 3: return "77" + random_text(random, kDigits, 11);                                     // STO
      case 4: return "YT" + random_text(random, kDigits, 13);
      case 5: return "SF" + random_text(random, kDigits, 13);
      case 6: return "JT" + random_text(random, kDigits, 13);
      case 7: return "E" + random_text(random, kCapitals, 1) + random_text(random, kDigits, 9) + "CN";  // EMS
      case 8: return "1Z" + random_text(random, kCapitalsAndDigits, 6) + "03" + random_text(random, kDigits, 8);  // UPS
      case 9: return random_text(random, kDigits, 12);                                           // FedEx
      case 10: return "9400" + random_text(random, kDigits, 18);                                 // USPS
      default: return random_text(random, kDigits, 10);                                          // DHL
    }
  };
  int refused = 0;
  for (int i = 0; i < 1200; ++i) {
    const std::string number = parcel(i % 12);
    for (const std::string& text : {number, "快递单号：" + number, "韵达 " + number + " 已签收",
                                    "Your parcel " + number + " is out for delivery"}) {
      if (contains_sensitive_text(text)) {
        ++refused;
        ADD_FAILURE() << text;
      }
    }
  }
  for (int i = 0; i < 100; ++i) {
    std::vector<std::uint8_t> image = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (std::size_t j = 0; j < 600; ++j) image.push_back(static_cast<std::uint8_t>(random()));
    const std::string uri = "data:image/" + std::string(i % 2 ? "png" : "jpeg") + ";base64," + core::base64_encode(image);
    for (const std::string& text : {"![截图](" + uri + ")", "界面如下：\n\n![](" + uri + ")\n\n第二步点保存"}) {
      if (contains_sensitive_text(text)) {
        ++refused;
        ADD_FAILURE() << text;
      }
    }
  }
  EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace orvane::total_recall::learning
