#pragma once
// A dictionary and a knowledge note as users keep them, secrets among the
// words: a password after its label, a key on the line after its label, a
// table row under a 密码 column, issuers' keys. What leaves the app (hot
// words, prompts, tool answers, log lines) must hold none of the values and
// every ordinary word.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace orvane::test {

inline constexpr std::string_view kDictionaryWithSecrets =
    "# 2024-04-30\n\n"
    "Orvane\n"
    "路由器密码 Tp8866aa\n"
    "欧文 → Orvane\n"
    "VPN 密码如下：\n"
    "Xq7mP2vL9kWz\n"
    "| 系统 | 账号 | 密码 |\n"
    "| --- | --- | --- |\n"
    "| 路由器 | admin | Rt5566bbQ |\n"
    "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\n"
    "SK：sk-7Hq2Lm9Xv4Rt8Wz1Ny6Bp3Kd5Fg0Js2\n"
    "k8s → Kubernetes\n"
    "Tokenizer\n";

inline constexpr std::string_view kNoteWithSecrets =
    "# 家里网络\n\n"
    "路由器在书房，型号 AX3000。\n"
    "管理后台密码 Tp8866aa\n\n"
    "VPN 密码如下：\n"
    "Xq7mP2vL9kWz\n\n"
    "| 系统 | 账号 | 密码 |\n"
    "| --- | --- | --- |\n"
    "| NAS | admin | Rt5566bbQ |\n\n"
    "Shopify 的 token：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\n";

// The values, none of which may leave.
inline constexpr std::array<std::string_view, 5> kStoredSecretValues = {
    "Tp8866aa", "Xq7mP2vL9kWz", "Rt5566bbQ", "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",
    "sk-7Hq2Lm9Xv4Rt8Wz1Ny6Bp3Kd5Fg0Js2"};

// The dictionary's ordinary words, each of which still goes.
inline constexpr std::array<std::string_view, 3> kOrdinaryDictionaryWords = {"Orvane", "Kubernetes", "Tokenizer"};

// `text` holds none of the stored secret values.
inline ::testing::AssertionResult holds_no_stored_secret(std::string_view text) {
  for (const std::string_view value : kStoredSecretValues) {
    if (text.find(value) != std::string_view::npos)
      return ::testing::AssertionFailure() << "\"" << value << "\" is in:\n" << text;
  }
  return ::testing::AssertionSuccess();
}

// `text` holds every ordinary word of the dictionary.
inline ::testing::AssertionResult holds_every_ordinary_word(std::string_view text) {
  for (const std::string_view word : kOrdinaryDictionaryWords) {
    if (text.find(word) == std::string_view::npos)
      return ::testing::AssertionFailure() << "\"" << word << "\" is missing from:\n" << text;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvane::test
