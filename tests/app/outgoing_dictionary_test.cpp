// What of the user's dictionary leaves the device, as hot words, in the
// correction prompt and in the account service's correction request: every
// secret's value masked (a hot word that would carry a mark left out), every
// ordinary word kept, the file itself untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dictation/member_correction_context.h"
#include "core/config_dir.h"
#include "memory/dictation_memory.h"
#include "memory/storage/core_memory.h"
#include "support/speech_section.h"
#include "support/stored_secrets.h"
#include "support/temp_dir.h"
#include "total_recall/learning/outgoing_text.h"

namespace orvane::app {
namespace {

using namespace total_recall::learning;

// Holds a dictionary with secrets in a temporary config folder. The base and override_ members are
// built before the constructor body runs, so the save lands in that folder and not in the real
// one; swapping them or saving earlier would break that.
struct OutgoingDictionary : ::testing::Test {
  OutgoingDictionary() {
    EXPECT_TRUE(memory::save_core_memory(memory::MemoryType::dictionary, std::string(test::kDictionaryWithSecrets),
                                         std::nullopt));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
};

TEST_F(OutgoingDictionary, NoSecretValueLeavesAndEveryOrdinaryWordDoes) {
  std::string hotwords;
  for (const std::string& word : outgoing_dictionary_hotwords()) {
    // The mark itself must not turn up in a hot word: a changed word is dropped whole, not sent in
    // masked form.
    EXPECT_EQ(word.find("[已隐藏]"), std::string::npos) << word;
    hotwords += word + "\n";
  }
  EXPECT_TRUE(test::holds_no_stored_secret(hotwords));
  EXPECT_TRUE(test::holds_every_ordinary_word(hotwords));

  const std::string prompt_lines = outgoing_dictionary_prompt_lines();
  EXPECT_TRUE(test::holds_no_stored_secret(prompt_lines));
  EXPECT_TRUE(test::holds_every_ordinary_word(prompt_lines));
  // Prompt lines keep both sides of a mapping, whereas the hot words keep only its right side.
  EXPECT_NE(prompt_lines.find("- 欧文 → Orvane\n"), std::string::npos) << prompt_lines;

  // Speech and correction both name orvane_member and a user is present; in this setting a
  // correction context with a dictionary is expected.
  config::AppConfig config;
  test::patch_speech_section(config, {{"provider", "orvane_member"}});
  auto& ai = config.ai.emplace();
  ai.correction.emplace().provider = "orvane_member";
  ai.providers.emplace();
  config.auth.emplace().user.emplace();
  const auto context = build_correction_context(config, {}, "keyboard_toggle");
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->dictionary);
  EXPECT_TRUE(test::holds_no_stored_secret(*context->dictionary));
  EXPECT_TRUE(test::holds_every_ordinary_word(*context->dictionary));
  // Read back after all three ways out have run, so masking must have worked on a copy.
  EXPECT_EQ(memory::dictionary_text(), test::kDictionaryWithSecrets);
}

TEST(OutgoingText, AHotWordTheMaskingChangedIsLeftOutAndAPlainDictionaryGoesWhole) {
  // The mapping gives its right side, "Kubernetes"; the third line holds a password value, so
  // masking changes it and it yields nothing.
  EXPECT_EQ(outgoing_hotwords("Orvane\nk8s → Kubernetes\n路由器密码 Tp8866aa\n"),
            (std::vector<std::string>{"Orvane", "Kubernetes"}));
  const std::string plain = "# 2024-04-30\n\nOrvane\n欧文 → Orvane\n忘记密码的找回流程\n";
  EXPECT_EQ(outgoing_text(plain), plain);
  // The date heading and the blank line give no hot word. The last line speaks of passwords but
  // holds no value, so it stays.
  EXPECT_EQ(outgoing_hotwords(plain), (std::vector<std::string>{"Orvane", "忘记密码的找回流程"}));
}

}  // namespace
}  // namespace orvane::app
