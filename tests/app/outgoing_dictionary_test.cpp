// What of the user's dictionary leaves the device, as hot words, in the
// correction prompt and in the account service's correction request: never
// a line that holds a secret's value, the file itself untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dictation/member_correction_context.h"
#include "app/dictation/outgoing_dictionary.h"
#include "core/config_dir.h"
#include "memory/dictation_memory.h"
#include "memory/storage/core_memory.h"
#include "support/speech_section.h"
#include "support/temp_dir.h"

namespace orvane::app {
namespace {

constexpr std::string_view kDictionary =
    "路由器密码 Tp8866aa\n\n# 2024-04-30\n\nOrvane\nAK：3f9a2c1e8b7d6a5f4e3d2c1b0a9f8e7d\n欧文 → Orvane\n"
    "Wi-Fi → WiFi：Office-5G / Gu3st2024!\nk8s → Kubernetes\n";

struct OutgoingDictionary : ::testing::Test {
  OutgoingDictionary() {
    EXPECT_TRUE(memory::save_core_memory(memory::MemoryType::dictionary, std::string(kDictionary), std::nullopt));
  }

  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
};

TEST_F(OutgoingDictionary, ALineHoldingASecretIsNeitherAHotWordNorInAPrompt) {
  EXPECT_EQ(outgoing_dictionary_hotwords(), (std::vector<std::string>{"Orvane", "Kubernetes"}));
  EXPECT_EQ(outgoing_dictionary_prompt_lines(), "- Orvane\n- 欧文 → Orvane\n- k8s → Kubernetes");

  config::AppConfig config;
  test::patch_speech_section(config, {{"provider", "orvane_member"}});
  auto& ai = config.ai.emplace();
  ai.correction.emplace().provider = "orvane_member";
  ai.providers.emplace();
  config.auth.emplace().user.emplace();
  const auto context = build_correction_context(config, {}, "keyboard_toggle");
  ASSERT_TRUE(context);
  EXPECT_EQ(context->dictionary, "# 2024-04-30\n\nOrvane\n欧文 → Orvane\nk8s → Kubernetes");
  EXPECT_EQ(memory::dictionary_text(), kDictionary);
}

}  // namespace
}  // namespace orvane::app
