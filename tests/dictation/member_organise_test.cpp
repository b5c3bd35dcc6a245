// The dictation's correction through the account provider's voice-input
// organiser: the user's context goes along as texts of their own, no prompt
// is composed here, and a refusal leaves the working text with the
// service's message for the log.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "config/app_config.h"
#include "core/events.h"
#include "dictation/correction/language_model_corrector.h"
#include "net/run_task.h"
#include "support/fake_language_model_server.h"

namespace orvane::dictation {
namespace {

using orvane::test::LmWire;

// Both member providers are enabled, so the correction's provider id alone makes the difference
// between two configs built here. The level "strong" is set because the request test expects it
// back as organize_level.
config::AppConfig member_correction(std::string provider) {
  config::AppConfig config;
  auto& ai = config.ai.emplace();
  ai.correction.emplace().provider = provider;
  auto& providers = ai.providers.emplace();
  providers.orvane_member.emplace().enabled = true;
  providers.kestova_member.emplace().enabled = true;
  config.voice_input_organize_level = "strong";
  return config;
}

// Runs the real corrector against a local fake server. Member order matters: the server must exist
// before the account override takes its root URL, and events and sources before the corrector is
// built from them.
class MemberOrganiseTest : public ::testing::Test {
 protected:
  MemberOrganiseTest() {
    // The counter is atomic because the runtime has worker threads, so the event may arrive on a
    // thread other than the one reading the count.
    events.listen("auth-expired", [this](std::string_view) { ++auth_expired; });
  }

  // The values are untidy on purpose: the dictionary has CRLF breaks and a trailing one, and the
  // skills are only whitespace. The request test can then show that "\r\n" becomes "\n", the last
  // break is dropped and the blank skills are not sent.
  static CorrectionPromptSources signed_in_sources() {
    CorrectionPromptSources sources;
    sources.dictionary_document = [] { return std::string("k8s → Kubernetes\r\n张三（同事）\r\n"); };
    sources.style_memory = [] { return std::string("少用感叹号"); };
    sources.member_skills = [](const config::AppConfig&) { return std::string("  \n"); };
    sources.login_token = []() -> boost::asio::awaitable<std::optional<std::string>> { co_return "token-123"; };
    return sources;
  }

  // Blocks until the correction is done, so a test can look at the server's requests and the event
  // count straight afterwards.
  CorrectionAnswer correct(const config::AppConfig& config) {
    return net::testing::run_task(runtime, [&] { return corrector.correct("今天天汽很好", config, "session-1", "AI Correction"); });
  }

  core::runtime::Runtime runtime{net::testing::two_workers()};
  orvane::test::FakeLanguageModelServer server;
  account::ScopedAccountServiceOverride account{{server.root_url(), {}}};
  core::EventBus events;
  std::atomic<int> auth_expired = 0;
  CorrectionPromptSources sources = signed_in_sources();
  LanguageModelCorrector corrector{events, sources};
};

TEST_F(MemberOrganiseTest, OrvaneMemberHasNoSeparatePassItsOtherIdDoes) {
  EXPECT_FALSE(corrector.runs_for(member_correction("orvane_member"), "keyboard"));
  EXPECT_TRUE(corrector.runs_for(member_correction("kestova_member"), "keyboard"));
}

// The input contains the wrong character 汽 and the reply has 气 and a full stop, so a corrector
// that merely returned its input would fail here.
TEST_F(MemberOrganiseTest, SendsTheContextAndTakesTheServicesText) {
  server.reply(LmWire::member_organize,
               {.body = R"({"text":"今天天气很好。","usage":{"prompt_tokens":7,"completion_tokens":3,"total_tokens":10}})"});
  const CorrectionAnswer answer = correct(member_correction("kestova_member"));

  ASSERT_TRUE(answer.succeeded) << answer.error;
  EXPECT_TRUE(answer.organise_route);
  EXPECT_EQ(answer.text, "今天天气很好。");
  // The canned reply body names no model, so this name does not come from it.
  EXPECT_EQ(answer.model, "orvane-flash");
  ASSERT_TRUE(answer.token_usage);
  EXPECT_EQ(answer.token_usage->total_tokens, 10u);
  EXPECT_TRUE(answer.duration_ms);

  const auto requests = server.requests();
  // Stops the test unless exactly one request came, which also keeps the index 0 below valid.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/model/voice-input-organize");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer token-123");
  EXPECT_EQ(requests[0].header("Voice-Input-Revision"), "1.4");
  // Line breaks normalised, blank skills left out, no prompt or model sent.
  EXPECT_EQ(nlohmann::json::parse(requests[0].body),
            nlohmann::json::parse(R"({"text":"今天天汽很好","dictionary":"k8s → Kubernetes\n张三（同事）",)"
                                  R"("personal_preference":"少用感叹号","organize_level":"strong"})"));
}

TEST_F(MemberOrganiseTest, AnExpiredLoginKeepsTheTextAndTellsTheWindows) {
  // The token source is replaced before signed_out is built from it; the fixture's own corrector
  // was built with the signed-in sources and is not used here.
  sources.login_token = []() -> boost::asio::awaitable<std::optional<std::string>> { co_return std::nullopt; };
  LanguageModelCorrector signed_out{events, sources};
  server.reply(LmWire::member_organize, {.status = 401, .body = R"({"error":"expired"})"});
  const CorrectionAnswer answer = net::testing::run_task(
      runtime, [&] { return signed_out.correct("今天天汽很好", member_correction("kestova_member"), std::nullopt, "AI Correction"); });

  EXPECT_FALSE(answer.succeeded);
  EXPECT_TRUE(answer.organise_route);
  // The uncorrected input comes back as the text, so a caller can go on with it after a refusal.
  EXPECT_EQ(answer.text, "今天天汽很好");
  EXPECT_EQ(answer.error, "AUTH_EXPIRED: 登录已过期，请重新登录");
  // One refusal raises the event exactly once.
  EXPECT_EQ(auth_expired.load(), 1);
  const auto requests = server.requests();
  // The request goes out even without a token, and the 401 is not followed by a second attempt.
  ASSERT_EQ(requests.size(), 1u);
  // An empty key: the service's refusal, not ours, decides.
  EXPECT_LE(requests[0].header("Authorization").size(), std::string_view("Bearer ").size());
}

// The failure text goes to the log line of the failed organise: the
// service's address stays out of it.
TEST_F(MemberOrganiseTest, ADroppedConnectionKeepsTheTextAndItsMessageNamesNoAddress) {
  server.reply(LmWire::member_organize, orvane::test::HttpReply::connection_reset());
  const CorrectionAnswer answer = correct(member_correction("kestova_member"));
  EXPECT_FALSE(answer.succeeded);
  EXPECT_EQ(answer.text, "今天天汽很好");
  // The cause must stay readable in the error, so the address check below cannot pass merely
  // because the message is empty.
  EXPECT_NE(answer.error.find("Connection reset by peer"), std::string::npos) << answer.error;
  EXPECT_EQ(answer.error.find("127.0.0.1"), std::string::npos) << answer.error;
}

}  // namespace
}  // namespace orvane::dictation
