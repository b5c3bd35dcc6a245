// The fixed provider tables of the settings pages.
#include <gtest/gtest.h>

#include "asr/provider_queries.h"

namespace orvane::asr {
namespace {

TEST(ProviderQueries, TablesHoldOnlyBuiltInProvidersInOrder) {
  const auto ai = get_available_ai_providers();
  ASSERT_EQ(ai.size(), 26u);
  EXPECT_EQ(ai.front(), "orvane_member");
  EXPECT_EQ(ai[1], "local_codex");
  EXPECT_EQ(ai[2], "codex_oauth");
  EXPECT_EQ(ai.back(), "orvane");
  EXPECT_EQ(get_available_asr_providers().dump(),
            R"(["orvane_member","local","volcengine","aliyun_qwen","mimo","openai_realtime","elevenlabs","stepfun","soniox"])");
  EXPECT_EQ(get_available_recognition_languages().dump(), "[]");
}

}  // namespace
}  // namespace orvane::asr
