// Debug logging of a correction: the request and reply lines are written,
// but the dictated text, the dictionary and the notes in the system prompt
// and the corrected answer appear only as their length.
#include <gmock/gmock.h>

#include "log/log.h"
#include "net/request_log.h"
#include "provider_fixture.h"

namespace orvane::ai {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using test::LmWire;

// Seven characters with the closing full stop, which gives the 7 in the expected output line. The
// same text takes 21 bytes in UTF-8, so a byte count would not match.
constexpr std::string_view kLoggedAnswer = "今天天气很好。";
// The dictionary word and the style note stand on lines of their own. JSON writes line breaks as
// escapes, so the test searches the log for the two fragments and not for the whole prompt.
constexpr std::string_view kPromptWithNotes = "纠正错别字。\n词典：奥尔瓦内\n风格记忆：我喜欢短句";

// The payload line is spelled out in each row because its label does not follow from the id:
// openai_compatible is logged as OpenAICompatible.
struct LoggedProvider {
  const char* id;
  LmWire wire;
  const char* payload_line;  // the provider's own request payload line
};

class CorrectionDebugLog : public provider_test::ProviderFixture, public ::testing::WithParamInterface<LoggedProvider> {};

// Checks both sides of one captured correction: the expected lines must be there, and no line may
// hold a user text. Without the first half, a provider that logged nothing would pass.
TEST_P(CorrectionDebugLog, ShowsTheUsersTextsOnlyByTheirLength) {
  const LoggedProvider& provider = GetParam();
  server.answer_tool_call(provider.wire, std::string(kLoggedAnswer));
  CorrectionRequest correction =
      request(kind_of(provider.id), "gemini-3.5-flash", provider.wire == LmWire::gemini ? server.gemini_base_url() : server.base_url());
  correction.system_prompt = kPromptWithNotes;
  // Has to exist before the call, so that the request lines are captured along with the reply
  // lines.
  log::Capture capture;
  const auto outcome = recover(correction);
  ASSERT_TRUE(outcome.has_value()) << outcome.error().message;
  // The caller still gets the whole answer; only the log shortens it.
  EXPECT_EQ(outcome->text, kLoggedAnswer);

  const auto lines = capture.messages();
  EXPECT_THAT(lines, Contains(HasSubstr(provider.payload_line)));
  EXPECT_THAT(lines, Contains(HasSubstr("[AI][" + std::string(provider.id) + "] Request payload:")));
  // A plain string in Contains must equal a whole line, so nothing may surround the length here,
  // while the two checks above accept other text around theirs.
  EXPECT_THAT(lines, Contains("[AI] Output text: *** (7 chars)"));
  for (const std::string& line : lines) {
    // The spoken text and the answer differ in one character (汽 and 气), so a search for one would
    // miss the other.
    for (std::string_view secret : {provider_test::kSpoken, std::string_view("奥尔瓦内"), std::string_view("我喜欢短句"),
                                    std::string_view("今天天气很好")}) {
      EXPECT_THAT(line, Not(HasSubstr(std::string(secret)))) << line;
    }
  }
}

// The id becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Providers, CorrectionDebugLog,
                         ::testing::Values(LoggedProvider{"openai", LmWire::responses, "[AI] OpenAI request payload: "},
                                           LoggedProvider{"volcengine", LmWire::chat_completions,
                                                          "[AI] Volcengine request payload: "},
                                           LoggedProvider{"claude", LmWire::anthropic_messages,
                                                          "[AI] Claude request payload: "},
                                           LoggedProvider{"gemini", LmWire::gemini, "[AI] Gemini request payload: "},
                                           LoggedProvider{"kimi", LmWire::chat_completions, "[AI] Kimi request payload: "},
                                           LoggedProvider{"openai_compatible", LmWire::chat_completions,
                                                          "[AI] OpenAICompatible request payload: "}),
                         [](const auto& info) { return std::string(info.param.id); });

TEST(UserTextsInLogs, MessageContentsAndAnswersBecomeLengthsAndTheRestStays) {
  // One body joins several wire shapes: content as a string and as parts, a top-level system list,
  // Gemini's contents, and a reply with a tool call.
  auto body = nlohmann::json::parse(R"({
    "model": "m",
    "messages": [{"role": "system", "content": "词典：甲"},
                 {"role": "user", "content": [{"type": "text", "text": "你好"}]}],
    "system": [{"type": "text", "text": "abc"}],
    "contents": [{"role": "user", "parts": [{"text": "四个字符"}]}],
    "tools": [{"type": "function", "function": {"name": "return_correction", "parameters": {"required": ["corrected_text"]}}}],
    "choices": [{"message": {"role": "assistant", "tool_calls": [{"id": "c1", "function": {"name": "return_correction",
                 "arguments": "{\"corrected_text\":\"好\"}"}}]}}]
  })");
  net::replace_user_texts_by_length(body);
  EXPECT_EQ(body["model"], "m");
  // Comparing the whole object also proves that the role stays and no key is added.
  EXPECT_EQ(body["messages"][0], (nlohmann::json{{"role", "system"}, {"content", "*** (4 chars)"}}));
  EXPECT_EQ(body["messages"][1]["content"][0], (nlohmann::json{{"type", "text"}, {"text", "*** (2 chars)"}}));
  EXPECT_EQ(body["system"][0]["text"], "*** (3 chars)");
  EXPECT_EQ(body["contents"][0]["role"], "user");
  EXPECT_EQ(body["contents"][0]["parts"][0]["text"], "*** (4 chars)");
  EXPECT_EQ(body["tools"][0]["function"]["parameters"]["required"][0], "corrected_text");
  EXPECT_EQ(body["choices"][0]["message"]["tool_calls"][0]["function"]["name"], "return_correction");
  // The arguments are a JSON text inside a string and are counted as one: 18 characters up to the
  // colon, 3 for the quoted 好 and 1 for the closing brace make 22.
  EXPECT_EQ(body["choices"][0]["message"]["tool_calls"][0]["function"]["arguments"], "*** (22 chars)");
}

}  // namespace
}  // namespace orvane::ai
