// The settings pages' language-model commands through the dispatcher: the
// correction and assistant tests run one real request with the configuration
// the page sends, and the OpenRouter listing asks the configured OpenRouter
// endpoint.
#include <gmock/gmock.h>

#include "app/shared_states.h"
#include "config/ai/builtin_prompts.h"
#include "config/app_config_reader.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_language_model_server.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;
using test::FakeLanguageModelServer;
using test::HttpReply;
using test::LmWire;

struct AiCommands : ::testing::Test {
  // Runs after all members are built, so app and state are both ready. The app shares this state
  // object, which lets a test change the live configuration through state.
  AiCommands() { manage_shared_states(app.states, shared_states_over(state)); }

  // The configuration a settings page sends with `provider` chosen.
  json page_config(std::string_view provider, json slot) const {
    // For deepseek this gives ai.correction.provider = "deepseek" and the slot under
    // ai.providers.deepseek. The name has to appear in both places for the slot to belong to the
    // chosen provider.
    return {{"ai", {{"correction", {{"enabled", true}, {"provider", provider}}}, {"providers", {{provider, slot}}}}}};
  }
  // Without a second argument testText goes out as JSON null, which the command accepts; a number
  // is rejected as an invalid argument.
  Result<json> test_correction(json config, json test_text = nullptr) {
    return app.invoke("test_ai_correction", {{"config", std::move(config)}, {"testText", std::move(test_text)}});
  }
  // The configuration with `provider` chosen for the voice assistant.
  json assistant_config(std::string_view provider, json slot, json assistant = json::object()) const {
    // Written after the caller's own fields, so the provider argument wins over one already in
    // assistant. The parameter is a copy, and the caller's object stays as it was.
    assistant["provider"] = provider;
    return {{"ai", {{"input_assistant", std::move(assistant)}, {"providers", {{provider, std::move(slot)}}}}}};
  }
  // The default empty context shows up in the report as (无).
  Result<json> test_chat(json config, std::string_view context = "", std::string_view question = "翻译成英文") {
    return app.invoke("test_ai_chat", {{"config", std::move(config)}, {"context", context}, {"question", question}});
  }

  // Members are built in this order and destroyed in reverse. The directory and its override
  // therefore exist before app and state are created, and stay in place until both are gone.
  test::TempDir base;
  core::ScopedConfigBaseOverride override_{base.path()};
  test::FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                              {.worker_threads = 2}};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  FakeLanguageModelServer server;
};

TEST_F(AiCommands, CorrectionTestReportsTheCorrectionOfThreeProviders) {
  server.answer_tool_call(LmWire::chat_completions, "今天天气很好。");
  // Has to exist before the command runs, since the log line checked below is written during the
  // call.
  log::Capture capture;
  // The test text is blank, so the report shows the built-in sample sentence as the original text
  // in place of the three spaces.
  const auto deepseek = test_correction(
      page_config("deepseek", {{"endpoint", server.base_url()}, {"api_key", "sk-1"}, {"model", "deepseek-v4-flash"}}),
      "   ");
  ASSERT_TRUE(deepseek) << deepseek.error();
  // The elapsed time differs from run to run, so the report is checked from both ends around it.
  // The token line that follows adds up: 120 in and 12 out make 132.
  EXPECT_THAT(deepseek->get<std::string>(),
              StartsWith("✅ 测试成功！\n\n提供商：deepseek\n模型：deepseek-v4-flash\n\n原始文本："
                         "AI语音输入法比打字快4倍，AI对话、AI编程、文档创作、聊天回复，所有应用都支持语音输入\n\n"
                         "纠正结果：今天天气很好。\n\n⏱️ 耗时："));
  EXPECT_THAT(deepseek->get<std::string>(), EndsWith("ms)\n\n📊 Token 使用：共 132 tokens | 输入 120 tokens | 输出 12 tokens"));
  EXPECT_THAT(capture.messages(),
              ::testing::Contains(StartsWith("[TestAICorrection] VoiceInput system prompt sent to provider=deepseek")));

  server.answer_text(LmWire::anthropic_messages, "你好。");
  const auto claude = test_correction(
      page_config("claude", {{"endpoint", server.base_url()}, {"api_key", "sk-2"}, {"model", "claude-sonnet-4-6"}}),
      "你好");
  ASSERT_TRUE(claude) << claude.error();
  EXPECT_THAT(claude->get<std::string>(), ::testing::HasSubstr("原始文本：你好\n\n纠正结果：你好。\n\n"));
  // Claude's key travels in x-api-key and not as a bearer token.
  EXPECT_EQ(server.requests().back().header("x-api-key"), "sk-2");

  // A local server without a key; a refusal shows the test text again.
  server.answer_filtered(LmWire::ollama_chat);
  const auto ollama =
      test_correction(page_config("ollama", {{"endpoint", server.root_url()}, {"model", "llama3.2"}}), "你好");
  ASSERT_TRUE(ollama) << ollama.error();
  EXPECT_THAT(ollama->get<std::string>(), ::testing::HasSubstr("原始文本：你好\n\n纠正结果：你好\n\n"));
  // Ending at the elapsed time means that no token line follows.
  EXPECT_THAT(ollama->get<std::string>(), EndsWith("ms)"));
  EXPECT_EQ(server.requests().back().header("Authorization"), "");
  // One request for each of the three tests, so none of them was sent twice, not even after the
  // filtered answer.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(AiCommands, CorrectionTestFailuresAreTheUsersReadings) {
  // The replies are used up one per request in the order they are queued: 502, 404, 401, 422. The
  // four calls below have to keep that order, or a message is compared with the wrong status.
  server.reply(LmWire::chat_completions, HttpReply::text("bad gateway", 502));
  server.reply(LmWire::chat_completions, HttpReply::json(R"j({"error":{"message":"model m not found (404)"}})j", 404));
  // The refused status goes with the body's words, so a wrong key reads as one.
  server.reply(LmWire::chat_completions,
               HttpReply::json(R"j({"error":{"message":"Incorrect API key provided: sk-wrong-0123456789. You can find your API key at https://platform.openai.com/account/api-keys.","code":"invalid_api_key"}})j",
                               401));
  server.reply(LmWire::chat_completions,
               HttpReply::json(R"j({"error":{"message":"model m does not support tool calls, api_key: abc123"}})j", 422));
  const auto page = [&](std::string provider, std::string key) {
    return page_config(std::move(provider), {{"endpoint", server.base_url()}, {"api_key", std::move(key)}, {"model", "m"}});
  };
  // A 502 keeps the failure prefix and the status but swaps the body's text for a general message.
  // The 404 and 401 below become a plain sentence without either.
  EXPECT_EQ(test_correction(page("deepseek", "k")).error(), "测试失败: API error 502: 服务器内部错误，请稍后重试");
  EXPECT_EQ(test_correction(page("qwen", "k")).error(), "API 端点不存在或模型 ID 错误");
  EXPECT_EQ(test_correction(page("deepseek", "sk-wrong-0123456789")).error(), "API Key 无效或无权限访问");
  // The service's words are passed on here, but the value after api_key is masked: abc123 must not
  // reach the page.
  EXPECT_EQ(test_correction(page("deepseek", "k")).error(),
            "测试失败: API error 422: model m does not support tool calls, api_key=[REDACTED]");
  // Nobody listens on port 1: the client's own words, without the address.
  const auto unreachable =
      test_correction(page_config("deepseek", {{"endpoint", "http://127.0.0.1:1/v1"}, {"api_key", "k"}, {"model", "m"}}));
  EXPECT_THAT(unreachable.error(), StartsWith("测试失败: "));
  EXPECT_EQ(unreachable.error().find("127.0.0.1:1"), std::string::npos) << unreachable.error();
  // Taken after the calls that do reach the server. The refusals below are measured against it.
  const std::size_t sent = server.requests().size();

  // From here on the configuration itself is refused, before any connection is made. The rows
  // cover a missing provider, one that cannot correct, an unknown name, a missing model, a missing
  // key and a missing login.
  EXPECT_EQ(test_correction(json::object()).error(), "未指定要测试的 AI 提供商");
  EXPECT_EQ(test_correction(page_config("local_codex", json::object())).error(),
            "本地 Codex 只支持语音助手高级大模型，不支持优化表达");
  EXPECT_EQ(test_correction(page_config("nope", json::object())).error(),
            "不支持的提供商: Unknown corrector provider: nope");
  // A missing model and a blank one are told apart: the first message names the provider, the
  // second says that the name may not be empty.
  EXPECT_EQ(test_correction(page_config("openai", {{"api_key", "k"}})).error(), "OpenAI模型未设置");
  EXPECT_EQ(test_correction(page_config("openai", {{"api_key", "k"}, {"model", "  "}})).error(), "模型名称不能为空");
  EXPECT_EQ(test_correction(page_config("kimi", {{"model", "kimi-k2.6"}})).error(), "Kimi API Key 未设置或为空");
  EXPECT_EQ(test_correction(page_config("orvane_member", json::object())).error(), "请先登录账号后再测试会员服务");
  EXPECT_EQ(server.requests().size(), sent) << "a refused test sends nothing";
  // The empty configuration would give the missing-provider message seen above. Getting the
  // argument error instead shows that argument types are checked first.
  EXPECT_THAT(test_correction(json::object(), 3).error(), StartsWith("invalid args `testText` for command `test_ai_correction`"));
}

TEST_F(AiCommands, ChatTestReportsTheAnswerOfThreeProviders) {
  // Chat Completions answers for the first and the last test, in that order.
  server.answer_text(LmWire::chat_completions, "Translate into English");
  // This reply stays queued while claude uses its own wire, and ollama picks it up at the end. It
  // carries a think block and no usage, so the ollama report must show just Hi and no token line.
  server.reply(LmWire::chat_completions, HttpReply::json(R"({"choices":[{"message":{"content":"<think>嗯</think>Hi"}}]})"));
  const auto deepseek = test_chat(
      assistant_config("deepseek", {{"endpoint", server.base_url()}, {"api_key", "sk-1"}, {"model", "deepseek-chat"}}));
  ASSERT_TRUE(deepseek) << deepseek.error();
  EXPECT_THAT(deepseek->get<std::string>(),
              StartsWith("✅ 测试成功！\n\n提供商：deepseek\n模型：deepseek-chat\n\n上下文：(无)\n\n问题/指令：翻译成英文\n\n"
                         "AI 回复：Translate into English\n\n⏱️ 耗时："));
  EXPECT_THAT(deepseek->get<std::string>(), EndsWith("ms)\n\n📊 Token 使用：共 132 tokens | 输入 120 tokens | 输出 12 tokens"));
  const json sent = json::parse(server.requests().back().body);
  // A prefix check, which leaves room for text after the built-in prompt in the system message.
  EXPECT_THAT(sent["messages"][0]["content"].get<std::string>(), StartsWith(std::string(config::BUILTIN_ASSISTANT_PROMPT)));
  // With an empty context the user message is the bare question, with no heading or wrapper around
  // it.
  EXPECT_EQ(sent["messages"][1]["content"], "翻译成英文");
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-1");

  server.answer_text(LmWire::anthropic_messages, "Hello.");
  // The one case here with a context: it is shown in the report as given, in place of the (无)
  // marker.
  const auto claude = test_chat(
      assistant_config("claude", {{"endpoint", server.base_url()}, {"api_key", "sk-2"}, {"model", "claude-sonnet-4-6"}}),
      "你好", "翻译");
  ASSERT_TRUE(claude) << claude.error();
  EXPECT_THAT(claude->get<std::string>(), HasSubstr("\n\n上下文：你好\n\n问题/指令：翻译\n\nAI 回复：Hello.\n\n"));
  EXPECT_THAT(claude->get<std::string>(), EndsWith("共 132 tokens | 输入 120 tokens | 输出 12 tokens"));
  EXPECT_EQ(server.requests().back().header("x-api-key"), "sk-2");

  // A local server without a key, on the assistant's own model; no usage, no token line.
  const auto ollama = test_chat(
      assistant_config("ollama", {{"enabled", true}, {"endpoint", server.root_url()}, {"model", "llama3.2"}},
                       {{"model", "qwen3:8b"}}));
  ASSERT_TRUE(ollama) << ollama.error();
  // The slot names llama3.2, but the assistant's own model takes precedence.
  EXPECT_THAT(ollama->get<std::string>(), HasSubstr("提供商：ollama\n模型：qwen3:8b\n\n"));
  EXPECT_THAT(ollama->get<std::string>(), HasSubstr("AI 回复：Hi\n\n"));
  EXPECT_THAT(ollama->get<std::string>(), EndsWith("ms)"));
  // The endpoint was the server's root, so the /v1 part was added on the way. The correction test
  // scripts ollama's own chat wire instead, so the two commands need different fake answers for
  // this provider.
  EXPECT_EQ(server.requests().back().target, "/v1/chat/completions");
  EXPECT_EQ(server.requests().back().header("Authorization"), "");
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(AiCommands, ChatTestFailuresAreTheUsersMessages) {
  // The assistant test shows the service's message as it is. The correction test turns the same
  // status into a sentence of its own.
  server.reply(LmWire::chat_completions, HttpReply::json(R"({"error":{"message":"Incorrect API key"}})", 401));
  EXPECT_EQ(test_chat(assistant_config("kimi", {{"endpoint", server.base_url()}, {"api_key", "k"}, {"model", "m"}}))
                .error(),
            "Incorrect API key");
  // Counts the one request above, so the loop below can show that its refusals add none.
  const std::size_t sent = server.requests().size();

  const std::string no_provider = "未配置可用的 AI 模型，请先在「智能」页面配置并启用一个模型供应商";
  // A configuration and the exact message it must produce.
  struct Case {
    json config;
    std::string message;
  };
  // An empty configuration, the provider none and a disabled slot all read as no usable model. The
  // others have a provider but lack support, a model or a key. The openai row leaves out enabled
  // and still gets as far as the model check, so a missing flag does not count as disabled.
  const Case cases[] = {
      {json::object(), no_provider},
      {assistant_config("none", json::object()), no_provider},
      {assistant_config("deepseek", {{"enabled", false}, {"api_key", "k"}, {"model", "m"}}), no_provider},
      {assistant_config("orvane", {{"enabled", true}, {"api_key", "k"}, {"model", "m"}}),
       "Orvane提供商暂不支持 AI 助手功能，请在「智能」页面切换其他模型供应商"},
      {assistant_config("openai", {{"api_key", "k"}}), "请先在「智能」页面配置OpenAI模型"},
      {assistant_config("kimi", {{"enabled", true}, {"model", "kimi-k2.6"}}), "请先在「智能」页面配置Kimi的 API Key"},
      {assistant_config("local_codex", {{"enabled", true}}), "请先在「智能」页面配置本机 Codex的 API Key"},
  };
  // The configuration is printed on failure because the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(test_chat(c.config).error(), c.message) << c.config.dump();
  EXPECT_EQ(server.requests().size(), sent) << "a refused test sends nothing";

  // The empty configuration would be refused as well, so this error shows that a missing question
  // is caught before the provider is looked at. The next call does the same for a context of the
  // wrong type.
  EXPECT_THAT(app.invoke("test_ai_chat", {{"config", json::object()}, {"context", ""}}).error(),
              StartsWith("invalid args `question` for command `test_ai_chat`"));
  EXPECT_THAT(app.invoke("test_ai_chat", {{"config", json::object()}, {"context", 3}, {"question", "q"}}).error(),
              StartsWith("invalid args `context` for command `test_ai_chat`"));
}

TEST_F(AiCommands, OpenRouterListingAsksTheConfiguredEndpoint) {
  // The endpoint is deliberately untidy: it ends in the chat path, a slash and a space. The
  // listing still has to reach /api/v1/models on the same server.
  auto live = config::read_app_config_value(
      {{"ai", {{"providers", {{"openrouter", {{"endpoint", server.root_url() + "/api/v1/chat/completions/ "},
                                              {"api_key", "sk-or"}}}}}}}});
  ASSERT_TRUE(live) << live.error();
  // The listing command takes no configuration argument, so the endpoint and key have to be put
  // into the live state before it is invoked.
  state->config->set(std::move(*live));
  server.http().on("GET", "/api/v1/models/openai/gpt-4o-mini/endpoints",
                   HttpReply::json(R"({"data":{"endpoints":[{"tag":" groq ","status":0},{"tag":"  "},)"
                                   R"({"tag":"azure","name":"Azure","provider_name":"Microsoft","status":1.5,)"
                                   R"("latency_last_30m":{"p50":120}}]}})"));
  // The space and the leading slash around the model are dropped before the path is built;
  // otherwise the route registered above would not match.
  const auto listed = app.invoke("list_openrouter_model_endpoints", {{"model", " /openai/gpt-4o-mini "}});
  ASSERT_TRUE(listed) << listed.error();
  // Three entries were sent. The one whose tag is blank is left out, so azure moves up to index 1.
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0]["tag"], "groq");
  // This entry has no name of its own, so the trimmed tag stands in for it.
  EXPECT_EQ((*listed)[0]["name"], "groq");
  EXPECT_EQ((*listed)[0]["status"], 0);
  EXPECT_EQ((*listed)[1]["provider_name"], "Microsoft");
  // 1.5 is not a whole number and becomes null, while the 0 of the first entry is kept as a real
  // status.
  EXPECT_TRUE((*listed)[1]["status"].is_null());
  // The service sent just p50; the missing percentiles appear as null, so the page finds all four
  // keys. nlohmann treats 120 and 120.0 as equal, so this checks the value and not the number
  // type.
  EXPECT_EQ((*listed)[1]["latency_last_30m"], json::parse(R"({"p50":120.0,"p75":null,"p90":null,"p99":null})"));
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer sk-or");

  // Three ways to fail: a refusal with a message, valid JSON without the endpoints list, and a
  // body that is not JSON. The first passes on the service's words, the other two have a message
  // each.
  server.http().on("GET", "/api/v1/models/a/b/endpoints", HttpReply::json(R"({"error":{"message":"No auth"}})", 401));
  server.http().on("GET", "/api/v1/models/a/c/endpoints", HttpReply::json(R"({"data":{}})"));
  server.http().on("GET", "/api/v1/models/a/d/endpoints", HttpReply::text("<html>"));
  EXPECT_EQ(app.invoke("list_openrouter_model_endpoints", {{"model", "a/b"}}).error(), "No auth");
  EXPECT_EQ(app.invoke("list_openrouter_model_endpoints", {{"model", "a/c"}}).error(),
            "OpenRouter 服务商列表响应缺少 endpoints");
  EXPECT_EQ(app.invoke("list_openrouter_model_endpoints", {{"model", "a/d"}}).error(),
            "OpenRouter 服务商列表响应格式异常");
  // A space inside the ID is refused, in contrast to the outer spaces that were trimmed above.
  EXPECT_EQ(app.invoke("list_openrouter_model_endpoints", {{"model", "a b"}}).error(),
            "OpenRouter 模型 ID 包含不支持的字符");
}

}  // namespace
}  // namespace orvane::app::ipc
