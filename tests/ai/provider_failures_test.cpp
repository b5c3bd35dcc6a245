// The failures of every provider as one table: a refused status gives the
// user's message for it, a body that does not arrive or is not JSON gives the
// provider's read or parse message, and a head later than the time-out gives
// its time-out message.
#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <thread>

#include "core/runtime/virtual_timers.h"
#include "net/transport_errors.h"
#include "provider_fixture.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

using namespace std::chrono_literals;
using test::FakeLanguageModelServer;
using test::HttpReply;

struct FailureCase {
  const char* name;
  Kind kind;
  const char* path;      // where the stand-in answers
  bool at_root;          // the endpoint is the stand-in's root, not its "/v1"
  const char* timeout;   // the message when the head is late (time-out 1 s)
  const char* unread;    // the message when the body stalls
  const char* unparsed;  // the start of the message for a body that is not JSON
};

// On virtual time: a stalled reply ends when the test moves the clock past
// the limit, never on a real wait.
class ProviderFailure : public provider_test::ProviderFixture, public ::testing::WithParamInterface<FailureCase> {
 protected:
  ProviderFailure() : ProviderFixture({.worker_threads = 2, .virtual_time = true}) {}
  ~ProviderFailure() override { server.http().release(); }

  // The call's waits, in the order it arms them.
  enum class Wait { head = 1, body = 2 };

  // One call with a time-out of 1 s against the next scripted reply. With a
  // `stalled` wait, the clock moves past the limit once that wait is armed.
  ProviderResult call_once(std::optional<Wait> stalled = std::nullopt) {
    const FailureCase& c = GetParam();
    CorrectionRequest request = this->request(c.kind, "m", c.at_root ? server.root_url() : server.base_url());
    if (c.kind == kind_of("gemini")) request.endpoint = server.gemini_base_url();
    request.timeout_secs = 1;
    if (!stalled) return call(request);
    core::runtime::VirtualTimers& timers = *runtime.virtual_timers();
    const std::size_t armed_before = timers.armed_so_far();
    auto task = runtime.spawn([&] { return correct_with_provider(request, provider_test::kSpoken); });
    // Real time only for the workers to reach the wait; the give-up keeps a
    // broken call from hanging the suite.
    const auto give_up = std::chrono::steady_clock::now() + 30s;
    while (timers.armed_so_far() < armed_before + static_cast<std::size_t>(*stalled) &&
           std::chrono::steady_clock::now() < give_up)
      std::this_thread::yield();
    runtime.advance(2s);
    return std::move(task).join().value();
  }
};

TEST_P(ProviderFailure, HasItsProvidersMessage) {
  const FailureCase& c = GetParam();
  const std::string body = FakeLanguageModelServer::tool_call_body(test::LmWire::chat_completions, "好");
  for (HttpReply reply : {HttpReply::text("upstream broke", 500), HttpReply::json(""),
                          FakeLanguageModelServer::stalled_body(body), HttpReply{.hold_at = 0}})
    server.http().on("POST", c.path, std::move(reply));

  EXPECT_EQ(call_once().error().message, "服务器内部错误，请稍后重试");
  EXPECT_THAT(call_once().error().message, ::testing::StartsWith(c.unparsed));
  EXPECT_EQ(call_once(Wait::body).error().message, c.unread);
  const auto late = call_once(Wait::head);
  EXPECT_EQ(late.error().message, c.timeout);
  // A time-out is worth one more attempt; the member organiser rebuilds its
  // client instead and fails.
  EXPECT_EQ(net::is_retryable_error(late.error().message), c.kind != kind_of("orvane_member"));
}

#define PROVIDER_TEXTS(label)                                                                           \
  label " API timeout after 1s", "Failed to read " label " response: body not complete within 1s", \
      "Failed to parse " label " response JSON: "

INSTANTIATE_TEST_SUITE_P(
    Providers, ProviderFailure,
    ::testing::Values(
        FailureCase{"openrouter", kind_of("openrouter"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("OpenRouter")},
        FailureCase{"siliconflow", kind_of("siliconflow"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("SiliconFlow")},
        FailureCase{"azure_openai", kind_of("azure_openai"), "/openai/deployments/m/chat/completions", true,
                    PROVIDER_TEXTS("Azure OpenAI")},
        FailureCase{"openai_compatible", kind_of("openai_compatible"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("OpenAI Compatible")},
        FailureCase{"orvane", kind_of("orvane"), "/v1/chat/completions", false, PROVIDER_TEXTS("Orvane")},
        FailureCase{"kimi", kind_of("kimi"), "/v1/chat/completions", false, PROVIDER_TEXTS("Kimi")},
        FailureCase{"mimo", kind_of("mimo"), "/v1/chat/completions", false, PROVIDER_TEXTS("MiMo")},
        FailureCase{"mimo_token_plan", kind_of("mimo_token_plan"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("MiMo")},
        FailureCase{"qwen", kind_of("qwen"), "/v1/chat/completions", false, PROVIDER_TEXTS("Qwen")},
        FailureCase{"zhipu", kind_of("zhipu"), "/v1/chat/completions", false, PROVIDER_TEXTS("Zhipu")},
        FailureCase{"claude", kind_of("claude"), "/v1/messages", false, PROVIDER_TEXTS("Claude")},
        FailureCase{"gemini", kind_of("gemini"), "/v1beta/models/m:generateContent", false,
                    PROVIDER_TEXTS("Gemini")},
        FailureCase{"ollama", kind_of("ollama"), "/api/chat", true, PROVIDER_TEXTS("Ollama")},
        FailureCase{"minimax", kind_of("minimax"), "/v1/chat/completions", false, PROVIDER_TEXTS("MiniMax")},
        FailureCase{"minimax_token_plan", kind_of("minimax_token_plan"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("MiniMax")},
        FailureCase{"deepseek", kind_of("deepseek"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("DeepSeek")},
        FailureCase{"lm_studio", kind_of("lm_studio"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("LM Studio")},
        FailureCase{"custom_api", kind_of("custom_api"), "/v1", false, "Custom API timeout after 1s",
                    "Failed to read Custom API response: body not complete within 1s",
                    "Failed to parse Custom API response JSON: "},
        FailureCase{"openai", kind_of("openai"), "/v1/responses", false, PROVIDER_TEXTS("OpenAI")},
        FailureCase{"volcengine", kind_of("volcengine"), "/v1/chat/completions", false,
                    PROVIDER_TEXTS("Volcengine")},
        // The member organiser answers in the account service's own words.
        FailureCase{"orvane_member", kind_of("orvane_member"), "/model/voice-input-organize", false,
                    "请求超时，请稍后重试", "Failed to parse response JSON: body not complete within 1s",
                    "Failed to parse response JSON: "}),
    [](const auto& info) { return std::string(info.param.name); });

#undef PROVIDER_TEXTS

}  // namespace
}  // namespace orvane::ai
