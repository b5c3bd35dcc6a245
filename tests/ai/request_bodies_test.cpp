// The request bodies of the standard call, the Responses call and the
// Volcengine call, byte for byte as the service receives them.
#include <gtest/gtest.h>

#include "ai/corrector/correction_entry.h"
#include "config/ai/builtin_prompts.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"
#include "support/files.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

using test::FakeLanguageModelServer;
using test::LmWire;

// One row of inputs, with the name of the fixture under ai/ that holds the expected body. The test
// dereferences provider without a check, so a row has to name a provider that kind_of knows.
struct GoldenCase {
  const char* fixture;
  Kind provider;
  LmWire wire;
  const char* model;
  bool use_function_call;
  std::optional<std::string> service_tier;
};

class GoldenRequestBody : public ::testing::TestWithParam<GoldenCase> {};

// The captured body is compared as a string, not as parsed JSON, so a change in key order or
// spacing fails the test too.
TEST_P(GoldenRequestBody, IsSentByteForByte) {
  const GoldenCase& c = GetParam();
  core::runtime::Runtime runtime{net::testing::two_workers()};
  FakeLanguageModelServer server;
  server.answer_tool_call(c.wire, "今天天气很好。");
  ProviderRequestFields fields{.model = c.model, .api_key = "sk-test"};
  fields.endpoint = c.provider == kind_of("custom_api") ? server.url(c.wire) : server.base_url();
  fields.service_tier = c.service_tier;
  // The fields are moved into the request, so endpoint and service_tier have to be set before this
  // line.
  const auto request = new_correction_request(*c.provider, std::move(fields), c.use_function_call);
  (void)net::testing::run_task(runtime, [&] { return correct_with_transport_recovery(request, "今天天汽很好"); });
  const auto requests = server.requests();
  // Stops before requests[0] is read from an empty list. The call's own result is discarded, so
  // this count is also what shows that a single request went out, without a resend.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, test::read_fixture(std::string("ai/") + c.fixture));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer sk-test");
}

INSTANTIATE_TEST_SUITE_P(
    Providers, GoldenRequestBody,
    ::testing::Values(
        GoldenCase{"custom_api_function_call.json", kind_of("custom_api"), LmWire::chat_completions, "qwen-max",
                   true, std::nullopt},
        GoldenCase{"custom_api_plain_text.json", kind_of("custom_api"), LmWire::chat_completions, "", false,
                   std::nullopt},
        GoldenCase{"openai_responses_reasoning_model.json", kind_of("openai"), LmWire::responses,
                   "gpt-5.4-mini", true, std::nullopt},
        GoldenCase{"openai_responses_plain_text.json", kind_of("openai"), LmWire::responses, "gpt-4.1", false,
                   std::nullopt},
        GoldenCase{"volcengine_function_call_fast.json", kind_of("volcengine"), LmWire::chat_completions,
                   "doubao-seed-2-0-lite-260428", true, " fast "},
        GoldenCase{"volcengine_plain_text.json", kind_of("volcengine"), LmWire::chat_completions,
                   "doubao-seed-2-0-lite-260428", false, "Fast"}),
    [](const auto& info) {
      // The fixture name up to its first dot becomes the test name: custom_api_plain_text.json
      // gives custom_api_plain_text. GoogleTest takes letters, digits and underscores here and
      // wants unique names, so a new fixture's stem has to fit both.
      std::string name = info.param.fixture;
      name = name.substr(0, name.find('.'));
      return name;
    });

TEST(BuiltinPrompts, AreTheTextsOfTheCorrectionRequest) {
  EXPECT_EQ(config::BUILTIN_CORRECTION_PROMPT, test::read_fixture("ai/function_call_correction_prompt.txt"));
  EXPECT_EQ(config::BUILTIN_ORGANIZE_PROMPT, test::read_fixture("ai/voice_input_organizer_prompt.txt"));
  // The last argument picks the prompt: true gives the correction text, false the organizer text,
  // with the same provider and empty fields.
  const auto function_call = new_correction_request(*kind_of("openai"), {}, true);
  EXPECT_EQ(function_call.system_prompt, config::BUILTIN_CORRECTION_PROMPT);
  EXPECT_EQ(function_call.timeout_secs, 10u);
  // An exact comparison that relies on the f suffix, because 0.1f and the double 0.1 are different
  // values.
  EXPECT_EQ(function_call.temperature, 0.1f);
  EXPECT_EQ(function_call.max_output_tokens, 4096u);
  EXPECT_EQ(new_correction_request(*kind_of("openai"), {}, false).system_prompt,
            config::BUILTIN_ORGANIZE_PROMPT);
}

}  // namespace
}  // namespace orvane::ai
