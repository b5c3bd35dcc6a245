// Every correction provider against the scripted service: the request it
// sends, byte for byte, to the address and with the headers its service
// expects, and the service's answer read back as the corrected text.
#include "provider_fixture.h"
#include "support/files.h"
#include "provider_kind.h"

namespace orvane::ai {
namespace {

using test::FakeLanguageModelServer;
using test::LmWire;
using provider_test::kSigningKey;

// The text placed in each scripted answer and expected back from the correction, so a match shows
// that the reply was really read.
constexpr std::string_view kCorrected = "今天天气很好。";

// One provider's row: what to ask, how the scripted service answers, and what it must have
// received. The endpoint is a function because the rows are built before a test has its server,
// whose address is known only once the test runs.
struct ProviderCase {
  const char* name;  // also the fixture: tests/fixtures/ai/providers/<name>.json
  Kind kind;
  LmWire wire;
  std::string (*endpoint)(const FakeLanguageModelServer& server);  // null: none configured
  const char* model;
  const char* target;  // path and query as the service receives them
  test::HttpHeaders headers;  // expected; an empty value: the header is absent
};

std::string base(const FakeLanguageModelServer& server) { return server.base_url(); }
std::string root(const FakeLanguageModelServer& server) { return server.root_url(); }
std::string gemini(const FakeLanguageModelServer& server) { return server.gemini_base_url(); }
// A base ending in a slash; the target in the row shows that joining the path does not double it.
std::string trailing_slash(const FakeLanguageModelServer& server) { return server.base_url() + "/"; }
// An endpoint that already holds the full chat path plus a slash. Rows using it still expect
// /v1/chat/completions, so the path must not be appended a second time.
std::string with_path(const FakeLanguageModelServer& server) { return server.url(LmWire::chat_completions) + "/"; }

class ProviderRequest : public provider_test::ProviderFixture, public ::testing::WithParamInterface<ProviderCase> {};

// Scripts one answer in the provider's own wire format, sends one correction through recover(),
// then compares the result and the recorded request with the row. The reply has to be registered
// before the call, and the request is inspected afterwards.
TEST_P(ProviderRequest, IsSentAsItsServiceExpectsAndItsAnswerIsRead) {
  const ProviderCase& c = GetParam();
  // From here the server checks signatures against this key, so the orvane row succeeds only if
  // its request was signed with it.
  if (c.kind == kind_of("orvane")) server.require_signature(std::string(kSigningKey));
  const std::string answer = FakeLanguageModelServer::tool_call_body(c.wire, kCorrected);
  // Azure puts the deployment name in the path, so the reply is registered on that exact path
  // instead of the usual one for the wire format. The query is not part of the route; the target
  // comparison below covers it.
  if (c.kind == kind_of("azure_openai")) {
    server.http().on("POST", "/openai/deployments/gpt-4o-mini/chat/completions", test::HttpReply::json(answer));
  } else {
    server.reply(c.wire, test::HttpReply::json(answer));
  }
  CorrectionRequest request = this->request(c.kind, c.model);
  // A row without an endpoint function sends the request with none configured, which leaves the
  // address to the provider's own handling.
  request.endpoint = c.endpoint ? std::optional(c.endpoint(server)) : std::nullopt;
  // The key travels in Gemini's query string, so this one holds a space and an ampersand. The row
  // expects AIza%20key%26x; unescaped, the ampersand would end the key and start another
  // parameter.
  if (c.kind == kind_of("gemini")) request.api_key = "AIza key&x";

  const auto outcome = recover(request);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  EXPECT_EQ(outcome->text, kCorrected);
  // Prompt, completion and total tokens: 120 + 12 = 132, the same for each wire format, although
  // the formats carry the counts differently.
  EXPECT_EQ(outcome->usage, (TokenUsage{120, 12, 132}));

  const auto requests = server.requests();
  // Exactly one request: a silent retry or a second attempt in another form would fail here. The
  // assertion also guards the indexing below.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, c.target);
  // The body is compared as text with the fixture, so member order and number formatting count
  // too. A deliberate change to a request needs its fixture updated.
  EXPECT_EQ(requests[0].body, test::read_fixture(std::string("ai/providers/") + c.name + ".json"));
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  // An absent header reads as an empty string, which is how a row with {"Authorization", ""}
  // checks that no bearer token was sent along with, say, x-api-key.
  for (const auto& [name, value] : c.headers) EXPECT_EQ(requests[0].header(name), value) << name;
}

// The header shared by the rows that authenticate with a bearer token; sk-test is the key the
// fixture's requests carry.
const test::HttpHeaders kBearer{{"Authorization", "Bearer sk-test"}};

// The rows vary more than the provider: some bases end in a slash or already contain the path, the
// minimax model has spaces around it, and lm_studio is given no model at all. The last argument
// names each test after its row, so names must stay unique and use characters GoogleTest accepts,
// and each must match a fixture file.
INSTANTIATE_TEST_SUITE_P(
    Providers, ProviderRequest,
    ::testing::Values(
        ProviderCase{"openrouter", kind_of("openrouter"), LmWire::chat_completions, trailing_slash,
                     "x-ai/grok-4.5:free", "/v1/chat/completions", kBearer},
        ProviderCase{"siliconflow", kind_of("siliconflow"), LmWire::chat_completions, base,
                     "deepseek-ai/DeepSeek-V3.2", "/v1/chat/completions", kBearer},
        ProviderCase{"azure_openai", kind_of("azure_openai"), LmWire::chat_completions, root, "gpt-4o-mini",
                     "/openai/deployments/gpt-4o-mini/chat/completions?api-version=2024-12-01-preview",
                     {{"api-key", "sk-test"}, {"Authorization", ""}}},
        ProviderCase{"openai_compatible", kind_of("openai_compatible"), LmWire::chat_completions, with_path,
                     "llama-3.3-70b-versatile", "/v1/chat/completions", kBearer},
        ProviderCase{"orvane", kind_of("orvane"), LmWire::orvane_chat, nullptr, "orvane",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"orvane_member", kind_of("orvane_member"), LmWire::member_organize, nullptr,
                     "orvane-flash", "/model/voice-input-organize",
                     {{"Authorization", "Bearer sk-test"}, {"Voice-Input-Revision", "1.4"}}},
        ProviderCase{"kimi", kind_of("kimi"), LmWire::chat_completions, base, "kimi-k2.6",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"mimo", kind_of("mimo"), LmWire::chat_completions, base, "mimo-v2.5",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"qwen", kind_of("qwen"), LmWire::chat_completions, base, "qwen3.6-flash",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"zhipu", kind_of("zhipu"), LmWire::chat_completions, base, "glm-5.2",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"claude", kind_of("claude"), LmWire::anthropic_messages, base, "claude-sonnet-4-6",
                     "/v1/messages",
                     {{"x-api-key", "sk-test"}, {"anthropic-version", "2023-06-01"}, {"Authorization", ""}}},
        ProviderCase{"gemini", kind_of("gemini"), LmWire::gemini, gemini, "gemini-3.5-flash",
                     "/v1beta/models/gemini-3.5-flash:generateContent?key=AIza%20key%26x", {{"Authorization", ""}}},
        ProviderCase{"ollama", kind_of("ollama"), LmWire::ollama_chat, root, "llama3.2", "/api/chat",
                     {{"Authorization", ""}}},
        ProviderCase{"minimax", kind_of("minimax"), LmWire::chat_completions, with_path, " minimax-m3 ",
                     "/v1/chat/completions", kBearer},
        ProviderCase{"deepseek", kind_of("deepseek"), LmWire::chat_completions, trailing_slash,
                     "deepseek-v4-flash", "/v1/chat/completions", kBearer},
        ProviderCase{"lm_studio", kind_of("lm_studio"), LmWire::chat_completions, with_path, "",
                     "/v1/chat/completions", kBearer}),
    [](const auto& info) { return std::string(info.param.name); });

// A base written with a trailing "/" reaches the same path: the path is
// joined once, whatever the provider.
class TrailingSlashBase : public provider_test::ProviderFixture {};

// Goes further than the single slash above: each base ends in two, and the target must still have
// one slash before the path. The model "m" is arbitrary, as the body is not compared here.
TEST_F(TrailingSlashBase, IsJoinedOnceForEveryProvider) {
  const struct {
    const char* id;
    LmWire wire;
    const char* target;
  } cases[] = {
      {"kimi", LmWire::chat_completions, "/v1/chat/completions"},
      {"qwen", LmWire::chat_completions, "/v1/chat/completions"},
      {"zhipu", LmWire::chat_completions, "/v1/chat/completions"},
      {"siliconflow", LmWire::chat_completions, "/v1/chat/completions"},
      {"mimo", LmWire::chat_completions, "/v1/chat/completions"},
      {"volcengine", LmWire::chat_completions, "/v1/chat/completions"},
      {"deepseek", LmWire::chat_completions, "/v1/chat/completions"},
      {"claude", LmWire::anthropic_messages, "/v1/messages"},
      {"openai", LmWire::responses, "/v1/responses"},
  };
  for (const auto& c : cases) {
    // All rows share one server, so each adds the answer for its own wire format before calling.
    server.answer_tool_call(c.wire, std::string(kCorrected));
    const auto outcome = recover(request(kind_of(c.id), "m", server.base_url() + "//"));
    ASSERT_TRUE(outcome.has_value()) << c.id << ": " << outcome.error().message;
    // Requests pile up across the rows; the last one belongs to this row.
    EXPECT_EQ(server.requests().back().target, c.target) << c.id;
  }
}

}  // namespace
}  // namespace orvane::ai
