// A language-model provider added in the test as one entry (with where its
// settings live) reaches every road that reads the provider table: the
// correction, the chat's wire (endpoint, format, headers, answer), the
// settings resolution and the settings summary.
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "ai/dispatch.h"
#include "ai/provider_kinds.h"
#include "ai/provider_resolution.h"
#include "ai/providers/provider_registry.h"
#include "chat/ai_chat.h"
#include "config/ai/provider_settings.h"
#include "config/ai/provider_settings_rules.h"
#include "config/store/config_summary.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"

namespace orvane::chat {
namespace {

using ::testing::HasSubstr;
using nlohmann::json;
using test::FakeLanguageModelServer;
using test::LmWire;

// An Anthropic-format service whose settings live in the `custom_api` slot.
const config::ProviderSettingsRule kAcmeSettings{
    .id = "acme",
    .slot = &config::AiProviders::custom_api,
    .slot_key = "custom_api",
};

// Holds a pointer to the settings rule above, and the tests compare the entry by address, so both
// are constants that live for the whole program. The default model applies while the slot names
// none.
const ai::LanguageModelProvider kAcme{
    .id = "acme",
    .display_name = "Acme",
    .settings = &kAcmeSettings,
    .default_model = "acme-1",
    .correction = {.log_label = "Acme"},
    .wire = ai::WireFormat::anthropic,
    .request_params = [](json& body, std::string_view) { body["acme"] = true; },
};

// Each test gets a fresh fixture, so the entry is in the table from before the test body until the
// fixture is destroyed.
struct RegisteredProvider : ::testing::Test {
  // Takes a callable that makes the task rather than the task itself. The callers' lambdas capture
  // locals by reference, which works because the result is returned before those locals go away.
  template <typename F>
  auto run(F make_task) {
    return net::testing::run_task(runtime, std::move(make_task));
  }
  // Every nested level is optional and has to be created before its fields can be set. The
  // trailing slash and the spaces around the key are there on purpose: the requests must arrive
  // without them. No model is set, so acme-1 is expected.
  config::AppConfig configured() const {
    config::AppConfig config;
    config::AiProviderConfig& slot = config.ai.emplace().providers.emplace().custom_api.emplace();
    slot.enabled = true;
    slot.endpoint = server.base_url() + "/";
    slot.api_key = " sk-acme ";
    config.ai->correction.emplace().provider = "acme";
    return config;
  }

  ai::LanguageModelProviderRegistration registration{kAcme};
  core::runtime::Runtime runtime{net::testing::two_workers()};
  FakeLanguageModelServer server;
};

TEST_F(RegisteredProvider, CorrectsThroughItsEntry) {
  const config::AppConfig config = configured();
  ASSERT_EQ(ai::enabled_correction_provider(config), "acme");
  const auto kind = ai::parse_corrector_provider("ACME");
  ASSERT_TRUE(kind.has_value());
  // The lookup ignores case and returns the registered entry itself, not a copy of it.
  ASSERT_EQ(*kind, &kAcme);
  const ai::CorrectionRequest request =
      ai::new_correction_request(kAcme, ai::correction_request_fields(config, "acme", kAcme), true);
  EXPECT_EQ(request.model, "acme-1");

  // The corrected text is answered as a tool call, since the request forces the return_correction
  // tool, as the last check shows.
  server.answer_tool_call(LmWire::anthropic_messages, "今天天气很好。");
  const auto result = run([&] { return ai::correct_with_provider(request, "今天天汽很好"); });
  ASSERT_TRUE(result.has_value()) << result.error().message;
  EXPECT_EQ(result->text, "今天天气很好。");
  const auto sent = server.requests().back();
  // The base's trailing "/" is joined once.
  EXPECT_EQ(sent.target, "/v1/messages");
  EXPECT_EQ(sent.header("x-api-key"), "sk-acme");
  EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
  EXPECT_EQ(json::parse(sent.body)["tool_choice"], (json{{"name", "return_correction"}, {"type", "tool"}}));
}

TEST_F(RegisteredProvider, ChatsOverItsWireFormat) {
  ASSERT_TRUE(config::is_provider_enabled(configured(), "acme"));
  // With the last three arguments empty, the model comes from the entry's default and the key from
  // the slot, trimmed.
  const auto settings = ai::resolve_provider_request_settings(configured(), "acme", std::nullopt, std::nullopt,
                                                              std::nullopt);
  ASSERT_TRUE(settings.has_value()) << settings.error();
  EXPECT_EQ(settings->model, "acme-1");
  EXPECT_EQ(settings->api_key, "sk-acme");

  server.answer_text(LmWire::anthropic_messages, "Hello");
  const AiChatRequest request{.provider = "acme",
                              .api_key = settings->api_key,
                              .endpoint = settings->endpoint,
                              .model = settings->model,
                              .system_prompt = "S",
                              .question = "翻译成英文"};
  const auto reply = run([&] { return send_ai_chat_request(request); });
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(reply->text, "Hello");
  const auto sent = server.requests().back();
  EXPECT_EQ(sent.target, "/v1/messages");
  EXPECT_EQ(sent.header("x-api-key"), "sk-acme");
  // The key travels in x-api-key alone; a bearer header beside it would mean that the wrong wire
  // format was used.
  EXPECT_EQ(sent.header("Authorization"), "");
  const json body = json::parse(sent.body);
  // In this format the system prompt is a field of its own, not a message. The token limit of 4096
  // is filled in although the request names none.
  EXPECT_EQ(body["system"], "S");
  EXPECT_EQ(body["max_tokens"], 4096);
  EXPECT_EQ(ai::provider_display_name("acme"), "Acme");
}

TEST_F(RegisteredProvider, IsInTheSettingsSummary) {
  config::AppConfig config = configured();
  // A model in the slot wins over the entry's default, so the summary shows acme-2 and not acme-1.
  config.ai->providers->custom_api->model = "acme-2";
  EXPECT_THAT(config::format_config_summary(config),
              HasSubstr("correction=acme correction_model=acme-2 correction_cred=true"));
  // Removing the key changes only the credential flag; the summary reports whether a key is there,
  // not its value.
  config.ai->providers->custom_api->api_key.reset();
  EXPECT_THAT(config::format_config_summary(config), HasSubstr("correction_cred=false"));
}

TEST_F(RegisteredProvider, LeavesTheTableWithItsRegistration) {
  {
    // Must be declared before its registration: the table points at this object, and locals are
    // destroyed in reverse order, so the entry is taken out while its provider still exists.
    const ai::LanguageModelProvider other{.id = "acme_two"};
    const ai::LanguageModelProviderRegistration added{other};
    EXPECT_EQ(ai::find_language_model_provider("acme_two"), &other);
  }
  // Ending the inner scope removes that one entry; the fixture's own provider stays.
  EXPECT_EQ(ai::find_language_model_provider("acme_two"), nullptr);
  EXPECT_EQ(ai::find_language_model_provider("acme"), &kAcme);
}

}  // namespace
}  // namespace orvane::chat
