/*
 * Checks that a language setting becomes zh, en or auto: after trimming, the first two letters
 * decide whatever their case, so "zhuyin" gives zh and an unset value auto.
 */
#include "asr/asr_language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace orvane::asr {
namespace {

TEST(AsrLanguage, OnlyTheFirstTwoLettersCount) {
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"zh-CN", "zh"}, {"ZH_tw", "zh"}, {"zhuyin", "zh"}, {" en ", "en"}, {"English", "en"},
      {"ja", "auto"},  {"z", "auto"},   {"", "auto"},      {std::nullopt, "auto"}};
  for (const auto& [language, hint] : cases) EXPECT_EQ(normalize_asr_language(language), hint);
}

}  // namespace
}  // namespace orvane::asr
