/*
 * Runs the correction entry over real HTTP against a fake model server and checks what the caller
 * gets and how many requests were sent. Tests queue the server's replies first; they are used in
 * order and the last one goes on answering. One entry point returns an outcome or an error and
 * retries a failed transport once, while the other turns failure into the spoken text marked as
 * not corrected. The request count is therefore as much a part of most results as the text.
 */
#include "ai/corrector/correction_entry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "ai/correction_request.h"
#include "core/events.h"
#include "log/log.h"
#include "net/http_client_set.h"
#include "net/run_task.h"
#include "provider_fixture.h"
#include "provider_kind.h"
#include "support/fake_language_model_server.h"

namespace orvane::ai {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using test::FakeLanguageModelServer;
using test::HttpReply;
using test::LmWire;

using provider_test::kSpoken;

class CorrectionEntry : public ::testing::Test {
 protected:
  // Fresh clients: a refresh by an earlier test must not debounce this one's.
  net::HttpClientSets clients;
  // Declared after the client sets it refers to, so it is destroyed before them; swapping the two
  // would leave it with a dangling reference.
  net::ScopedHttpClientSets use_clients{clients};
  core::runtime::Runtime runtime{net::testing::two_workers()};
  FakeLanguageModelServer server;

  // The endpoint is the full chat completions address, and the short timeouts some tests pass in
  // keep a silent server from holding them up for the default 10 seconds.
  CorrectionRequest custom_api(std::uint64_t timeout_secs = 10) {
    auto request = new_correction_request(*kind_of("custom_api"),
                                          {.model = "m", .endpoint = server.url(LmWire::chat_completions), .api_key = "k"},
                                          /*use_function_call=*/true);
    request.timeout_secs = timeout_secs;
    return request;
  }

  // Gives the raw result, so a test can see the error message or the usage. The lambda may capture
  // by reference because run_task hands back the result only once the work is done.
  std::expected<CorrectionOutcome, ProviderError> recover(const CorrectionRequest& request,
                                                          std::string_view text = kSpoken) {
    return net::testing::run_task(runtime, [&] { return correct_with_transport_recovery(request, text); });
  }

  // Always yields a text, with the corrected flag telling an answer from a fallback. A null bus is
  // allowed; only the sign-in test passes a real one.
  CorrectedText correct(const CorrectionRequest& request, core::EventBus* events = nullptr) {
    return net::testing::run_task(runtime, [&] { return correct_text(request, std::string(kSpoken), events); });
  }
};

TEST_F(CorrectionEntry, ForcedToolAnswerIsTheCorrectedTextWithItsUsage) {
  // The spaces around the answer are there to be trimmed, as the expected text below shows.
  server.answer_tool_call(LmWire::chat_completions, "  今天天气很好。 ");
  const CorrectedText corrected = correct(custom_api());
  EXPECT_TRUE(corrected.corrected);
  EXPECT_EQ(corrected.text, "今天天气很好。");
  EXPECT_EQ(corrected.usage, (TokenUsage{120, 12, 132}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer k");
  const auto body = nlohmann::json::parse(requests[0].body);
  // The request must force this one tool, and the spoken text must follow its label in the second
  // message.
  EXPECT_EQ(body["tool_choice"]["function"]["name"], "return_correction");
  EXPECT_EQ(body["messages"][1]["content"][0]["text"], "ASR 原文：\n今天天汽很好");
}

TEST_F(CorrectionEntry, AResetConnectionIsRetriedOnceOnARefreshedClient) {
  server.reply(LmWire::chat_completions, HttpReply::connection_reset());
  server.answer_tool_call(LmWire::chat_completions, "今天天气很好。");
  // The system client is noted before the call, so that the comparison below can tell a rebuilt
  // client from the old one.
  const auto before = net::http_clients().current()->system;
  log::Capture capture;
  const auto outcome = recover(custom_api());
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->text, "今天天气很好。");
  EXPECT_EQ(server.requests().size(), 2u);
  // custom_api travels on the system client, so that is the one rebuilt.
  EXPECT_NE(net::http_clients().current()->system, before);
  // Counting the log lines shows that the retry happened once and went through a refreshed client,
  // which the request count alone could not tell.
  std::size_t retries = 0;
  for (const auto& line : capture.messages()) {
    if (line.starts_with("[AI] transport_retry provider=custom_api")) {
      ++retries;
      EXPECT_THAT(line, HasSubstr("refreshed_client=true"));
    }
  }
  EXPECT_EQ(retries, 1u);
}

// curl would send again on a fresh connection when a reused one dies; the
// entry's one retry is the only second send.
TEST_F(CorrectionEntry, AConnectionResetOnAReusedConnectionIsSentExactlyTwice) {
  // The order matters: the good answer serves the first call, and the reset meets whatever is sent
  // later. One request for the first call and two for the second make the 3 checked below.
  server.answer_tool_call(LmWire::chat_completions, "今天天气很好。");
  server.reply(LmWire::chat_completions, HttpReply::connection_reset());
  ASSERT_TRUE(recover(custom_api()).has_value());  // leaves the connection in the pool
  const auto outcome = recover(custom_api());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_THAT(outcome.error().message, HasSubstr("Connection reset by peer"));
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(CorrectionEntry, TwoTransportFailuresMakeExactlyTwoCallsAndKeepTheText) {
  // The response head comes later than the one second allowed, which counts as a transport failure
  // and earns the one retry. No other reply is queued, so the retry meets the same delay.
  server.reply(LmWire::chat_completions, FakeLanguageModelServer::slow_head("{}", provider_test::kPastTheLimit));
  const auto outcome = recover(custom_api(/*timeout_secs=*/1));
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().message, "Custom API timeout after 1s");
  // The client gives up on its own clock, perhaps before the server has noted the second request,
  // so the test waits for it before counting.
  EXPECT_TRUE(server.http().wait_for_requests(2));
  EXPECT_EQ(server.requests().size(), 2u);
  const CorrectedText kept = correct(custom_api(1));
  EXPECT_FALSE(kept.corrected);
  EXPECT_EQ(kept.text, kSpoken);
}

TEST_F(CorrectionEntry, AStalledBodyEndsAtItsLimitAndTheTextIsKept) {
  // Here the head arrives and only the body stops short, which gives a different error from a
  // timeout and no retry.
  server.reply(LmWire::chat_completions,
               FakeLanguageModelServer::stalled_body(
                   FakeLanguageModelServer::tool_call_body(LmWire::chat_completions, "今天天气很好。")));
  const auto request = custom_api(/*timeout_secs=*/1);
  const auto outcome = recover(request);
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().message, "Failed to read Custom API response: body not complete within 1s");
  EXPECT_EQ(server.requests().size(), 1u);  // a stall is not worth a second wait
  const CorrectedText kept = correct(request);
  EXPECT_FALSE(kept.corrected);
  EXPECT_EQ(kept.text, kSpoken);
}

TEST_F(CorrectionEntry, ContentRefusalsKeepTheGivenTextAsASuccess) {
  // Two ways to refuse: the provider's own filter, then a tool answer with status filtered. Each
  // pass of the loop uses up one, and both must come back as a success with the spoken text and no
  // usage.
  server.answer_filtered(LmWire::chat_completions);
  server.answer_tool_call(LmWire::chat_completions, kSpoken, "filtered", "policy");
  for (int i = 0; i < 2; ++i) {
    const auto outcome = recover(custom_api());
    ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
    EXPECT_EQ(outcome->text, kSpoken);
    EXPECT_FALSE(outcome->usage.has_value());
  }
}

TEST_F(CorrectionEntry, AnOrganisationPolicyRefusalIsAFailureNotAContentRefusal) {
  // The message says "Blocked", yet this is an account problem, not a verdict on the text. It must
  // surface as an error; taken for a content refusal, it would look like a success.
  server.reply(LmWire::chat_completions,
               HttpReply::json(R"({"error":{"message":"Blocked by your organization policy"}})", 403));
  const auto outcome = recover(custom_api());
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error().message, "Blocked by your organization policy");
  EXPECT_FALSE(correct(custom_api()).corrected);
}

TEST_F(CorrectionEntry, ANullErrorMemberWithAGoodAnswerSucceedsAndARealOneFails) {
  auto body = nlohmann::json::parse(FakeLanguageModelServer::tool_call_body(LmWire::chat_completions, "好。"));
  // The same answer is sent twice, first with a null error member, which is ignored, then with a
  // real one, which fails the call despite the good answer beside it.
  body["error"] = nullptr;
  server.reply(LmWire::chat_completions, HttpReply::json(body.dump()));
  body["error"] = {{"message", "quota"}};
  server.reply(LmWire::chat_completions, HttpReply::json(body.dump()));
  const auto good = recover(custom_api());
  ASSERT_TRUE(good.has_value()) << good.error().message;
  EXPECT_EQ(good->text, "好。");
  const auto bad = recover(custom_api());
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message, R"(Custom API returned error: {"message":"quota"})");
}

TEST_F(CorrectionEntry, StatusErrorsAreTheUsersMessagesAndNotRetried) {
  // The server's own words, "slow down" and "no", are replaced by messages for the user. Two calls
  // make two requests, so neither status is retried.
  server.reply(LmWire::chat_completions, HttpReply::text("slow down", 429));
  server.reply(LmWire::chat_completions, HttpReply::text("no", 401));
  EXPECT_EQ(recover(custom_api()).error().message, "请求频率过高，请稍后再试");
  EXPECT_EQ(recover(custom_api()).error().message, "认证失败，请检查 API Key");
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(CorrectionEntry, AnExpiredSignInIsToldToTheWindowsOnlyByItsPrefix) {
  core::EventBus events;
  // Atomic because the listener may run on one of the runtime's worker threads while the test
  // thread reads the count.
  std::atomic<int> expired = 0;
  events.listen("auth-expired", [&](std::string_view) { ++expired; });
  // Both replies are 401 and mention AUTH_EXPIRED, but only the first begins with it. The count
  // goes to 1 and stays there after the second.
  server.reply(LmWire::chat_completions, HttpReply::json(R"({"message":"AUTH_EXPIRED: 登录已过期"})", 401));
  server.reply(LmWire::chat_completions, HttpReply::json(R"({"message":"upstream said AUTH_EXPIRED"})", 401));
  const CorrectedText first = correct(custom_api(), &events);
  EXPECT_FALSE(first.corrected);
  EXPECT_EQ(first.text, kSpoken);
  EXPECT_EQ(expired, 1);
  (void)correct(custom_api(), &events);
  EXPECT_EQ(expired, 1);
}

TEST_F(CorrectionEntry, ThinkBlocksAreStrippedForCustomApiAndAnEmptyAnswerKeepsTheTextAndUsage) {
  // Once the think block is stripped only spaces remain, so the answer is empty. The spoken text
  // is kept, but unlike a content refusal the usage is still reported: 120 + 12 = 132.
  server.answer_text(LmWire::chat_completions, "<think>分析一下\n</think>  ");
  auto request = custom_api();
  request.use_function_call = false;
  const auto outcome = recover(request);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->text, kSpoken);
  EXPECT_EQ(outcome->usage, (TokenUsage{120, 12, 132}));
}

TEST_F(CorrectionEntry, OpenAiAnswersKeepThinkBlocksAndSucceedWithTheirNullError) {
  server.answer_text(LmWire::responses, "<think>a</think>今天天气很好");
  // This kind is given the server's base address, not a full path, and is answered on the
  // responses wire. Its think block stays in the text, where custom_api would strip it.
  const auto request = new_correction_request(
      *kind_of("openai"), {.model = "gpt-5.4-mini", .endpoint = server.base_url(), .api_key = "k"}, false);
  const auto outcome = recover(request);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->text, "<think>a</think>今天天气很好");
}

TEST_F(CorrectionEntry, NothingIsSentForAnEmptyTextOrTheCodexRuntime) {
  // An empty text is a success with an empty result, whereas the Codex runtime is an error;
  // neither may reach the server.
  const auto empty = recover(custom_api(), "");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->text, "");
  const auto codex = new_correction_request(*kind_of("local_codex"), {.endpoint = server.base_url()}, true);
  EXPECT_EQ(recover(codex).error().message, "本地 Codex 只支持语音助手高级大模型，不支持优化表达");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(CorrectionEntry, MissingSettingsFailBeforeAnyTraffic) {
  // The other settings are filled in, so the error can only be about the address. The two requests
  // after it have an address but no key, and each message names its own provider.
  auto no_endpoint = custom_api();
  no_endpoint.endpoint.reset();
  EXPECT_EQ(recover(no_endpoint).error().message, "Missing Custom API URL");
  const auto openai = new_correction_request(*kind_of("openai"), {.endpoint = server.base_url()}, true);
  EXPECT_EQ(recover(openai).error().message, "Missing OpenAI API Key");
  const auto volcengine = new_correction_request(*kind_of("volcengine"), {.endpoint = server.base_url()}, true);
  EXPECT_EQ(recover(volcengine).error().message, "Missing Volcengine API Key");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace orvane::ai
