// The fixed speech-provider table of the settings pages.
#include <gtest/gtest.h>

#include "asr/provider_queries.h"

namespace orvane::asr {
namespace {

TEST(ProviderQueries, TablesHoldOnlyBuiltInProvidersInOrder) {
  EXPECT_EQ(get_available_asr_providers().dump(),
            R"(["orvane_member","local","volcengine","aliyun_qwen","mimo","openai_realtime","elevenlabs","stepfun","soniox"])");
  EXPECT_EQ(get_available_recognition_languages().dump(), "[]");
}

}  // namespace
}  // namespace orvane::asr
