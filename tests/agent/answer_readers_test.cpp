// The agent's readers of a model answer in each wire format: text, reasoning,
// tool calls with their metadata, token counts and credits.
#include <gtest/gtest.h>

#include "agent/wire/answer_readers.h"
#include "json/read_write.h"

namespace orvane::agent {
namespace {

using json::Value;

// The provider id decides which wire format the readers assume. The body must be valid JSON,
// because the parsed value is taken without a check.
ModelAnswer answer(const char* provider, const char* body) { return {provider, json::parse(body).value()}; }

TEST(AgentAnswerText, ByWireFormat) {
  struct Case {
    const char* name;
    ModelAnswer answer;
    std::optional<std::string> text;
  };
  // Only output_text is trimmed. The fallback joins the output_text parts as they are, so " a" and
  // "b " give " ab ", and the refusal between them is skipped. In the gemini row, a thought flag
  // that is the string "true" does not mark a thought, so "a" stays. Blank text is no answer for
  // responses, while chat completions drop only an empty string.
  const Case cases[] = {
      {"responses: trimmed output_text", answer("openai", R"({"output_text":"  hi \n"})"), "hi"},
      {"responses: blank output_text falls back to the items",
       answer("openai", R"({"output_text":"  ","output":[{"type":"reasoning"},{"type":"message","content":[{"type":"output_text","text":" a"},{"type":"refusal","text":"x"},{"type":"output_text","text":"b "}]}]})"),
       " ab "},
      {"responses: blank items", answer("openai", R"({"output":[{"type":"message","content":[{"type":"output_text","text":" "}]}]})"), std::nullopt},
      {"anthropic: text blocks joined", answer("claude", R"({"content":[{"type":"thinking","thinking":"t"},{"type":"text","text":"a"},{"type":"tool_use"},{"type":"text","text":"b"}]})"), "ab"},
      {"anthropic: no content", answer("claude", R"({"content":"x"})"), std::nullopt},
      {"gemini: thoughts skipped", answer("gemini", R"({"candidates":[{"content":{"parts":[{"text":"think","thought":true},{"text":"a","thought":"true"},{"text":"b"}]}}]})"), "ab"},
      {"chat completions: blanks kept", answer("deepseek", R"({"choices":[{"message":{"content":"  "}}]})"), "  "},
      {"chat completions: empty is none", answer("some-custom-id", R"({"choices":[{"message":{"content":""}}]})"), std::nullopt},
  };
  // The name is printed with a mismatch, since all rows share this one assertion.
  for (const auto& c : cases) EXPECT_EQ(extract_agent_response_text(c.answer), c.text) << c.name;
}

TEST(AgentAnswerText, ReasoningAndValueText) {
  // The order is the reader's own and not the body's: text "t", then content "c" and "r" from the
  // nested list, then summary "s". The unknown key is left out.
  EXPECT_EQ(value_text(json::parse(R"({"summary":"s","text":"t","content":["c",{"reasoning":"r"}],"other":"o"})").value()), "tcrs");
  EXPECT_EQ(value_text(Value(5)), "");
  struct Case {
    const char* name;
    ModelAnswer answer;
    std::optional<std::string> text;
  };
  // A responses summary may be a list of parts or a plain string, and all items are joined: "a",
  // "b" and "c" give "abc". A gemini thought without text adds nothing. In chat completions
  // reasoning_content wins over reasoning unless it is empty. Blank reasoning counts as none,
  // though the same reader family keeps blank answer text.
  const Case cases[] = {
      {"responses summaries", answer("openai", R"({"output":[{"type":"reasoning","summary":[{"type":"summary_text","text":"a"},{"type":"summary_text","text":"b"}]},{"type":"reasoning","summary":"c"}]})"), "abc"},
      {"responses without output", answer("openai", R"({"output":{}})"), std::nullopt},
      {"anthropic thinking, not redacted", answer("claude", R"({"content":[{"type":"thinking","thinking":"t"},{"type":"redacted_thinking","thinking":"x"}]})"), "t"},
      {"gemini thoughts", answer("gemini", R"({"candidates":[{"content":{"parts":[{"thought":true,"text":"t1"},{"thought":true},{"text":"a"}]}}]})"), "t1"},
      {"reasoning_content first", answer("kimi", R"({"choices":[{"message":{"reasoning_content":"rc","reasoning":"r"}}]})"), "rc"},
      {"empty reasoning_content falls through", answer("kimi", R"({"choices":[{"message":{"reasoning_content":"","reasoning":"r"}}]})"), "r"},
      {"reasoning_details", answer("openrouter", R"({"choices":[{"message":{"reasoning_details":[{"type":"reasoning.text","text":"x"},{"type":"reasoning.text","text":"y"}]}}]})"), "xy"},
      {"blank reasoning", answer("openrouter", R"({"choices":[{"message":{"reasoning":"  "}}]})"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_reasoning_text(c.answer), c.text) << c.name;
}

// Turns the parsed calls into one compact string, so a whole row is compared at once. Keys come
// out in alphabetical order, which the expected strings must follow.
std::string calls_text(const ModelAnswer& a) {
  Value out = Value::array();
  for (const auto& call : parse_tool_calls(a)) {
    Value entry = {{"id", call.id}, {"name", call.name}, {"arguments", call.arguments}};
    // Written only when present, so metadata that is explicitly null stays distinct from none. Row
    // "d" below relies on this.
    if (call.provider_metadata) entry["metadata"] = *call.provider_metadata;
    out.push_back(entry);
  }
  return json::write_compact(out);
}

// A call without a usable id is dropped in chat completions, responses and anthropic; gemini
// builds an id instead but drops a call without a name. Chat completions also drop a call whose
// arguments do not parse, while any valid JSON is kept, such as [1] or 7. In row "d" an explicit
// null provider_metadata wins over the signature, and in "e" a signature that is not a string is
// ignored.
TEST(AgentToolCalls, ByWireFormat) {
  struct Case {
    const char* name;
    ModelAnswer answer;
    const char* calls;
  };
  // For responses, items before a call wait and travel with it: R1 goes with A, then M and R2 with
  // B. Unparseable arguments become {}, but the raw item in the metadata keeps "{bad". B has no
  // call_id and uses its id, whereas a call_id of 5 drops the call even though an id is there. For
  // gemini the index counts all parts, so after the text at 0 the first call becomes
  // gemini:read_file:1.
  const Case cases[] = {
      {"chat completions: unparseable arguments skipped, arrays and numbers kept, signatures",
       answer("deepseek", R"({"choices":[{"message":{"tool_calls":[)"
                          R"({"id":"a","function":{"name":"f","arguments":"{bad"}},)"
                          R"({"id":"b","function":{"name":"f","arguments":"[1]"}},)"
                          R"({"id":"c","function":{"name":"f","arguments":"7"},"extra_content":{"thoughtSignature":"S"}},)"
                          R"({"id":"d","function":{"name":"f","arguments":"{}"},"provider_metadata":null,"extra_content":{"thought_signature":"T"}},)"
                          R"({"id":"e","function":{"name":"f","arguments":"{}"},"extra_content":{"thought_signature":5}},)"
                          R"({"function":{"name":"f","arguments":"{}"}}]}}]})"),
       R"([{"arguments":[1],"id":"b","name":"f"},{"arguments":7,"id":"c","metadata":{"gemini":{"id":"c","thoughtSignature":"S"}},"name":"f"},)"
       R"({"arguments":{},"id":"d","metadata":null,"name":"f"},{"arguments":{},"id":"e","name":"f"}])"},
      {"responses: pending items travel with the next call",
       answer("openai", R"({"output":[{"type":"reasoning","id":"R1"},{"type":"function_call","call_id":"A","name":"f","arguments":"{bad"},)"
                        R"({"type":"message","id":"M"},{"type":"reasoning","id":"R2"},{"type":"function_call","id":"B","name":"g","arguments":{"k":1}},)"
                        R"({"type":"message","id":"M2"},{"type":"function_call","call_id":5,"id":"C","name":"h"}]})"),
       R"([{"arguments":{},"id":"A","metadata":{"openai":{"response_items":[{"id":"R1","type":"reasoning"},{"arguments":"{bad","call_id":"A","name":"f","type":"function_call"}]}},"name":"f"},)"
       R"({"arguments":{"k":1},"id":"B","metadata":{"openai":{"response_items":[{"id":"M","type":"message"},{"id":"R2","type":"reasoning"},{"arguments":{"k":1},"id":"B","name":"g","type":"function_call"}]}},"name":"g"}])"},
      {"anthropic: input missing gives {}",
       answer("claude", R"({"content":[{"type":"text","text":"x"},{"type":"tool_use","id":"t1","name":"f"},{"type":"tool_use","id":"t2","name":"g","input":{"a":1}},{"type":"tool_use","name":"h"}]})"),
       R"([{"arguments":{},"id":"t1","name":"f"},{"arguments":{"a":1},"id":"t2","name":"g"}])"},
      {"gemini: ids from name and part index, metadata from id and signature",
       answer("gemini", R"({"candidates":[{"content":{"parts":[{"text":"x"},{"functionCall":{"name":"read_file"}},)"
                        R"({"functionCall":{"name":"list_files","args":{"p":1}},"thoughtSignature":"SIG"},{"functionCall":{"id":"own","name":"f"}},{"functionCall":{"args":{}}}]}}]})"),
       R"([{"arguments":{},"id":"gemini:read_file:1","name":"read_file"},)"
       R"({"arguments":{"p":1},"id":"gemini:list_files:2","metadata":{"gemini":{"thoughtSignature":"SIG"}},"name":"list_files"},)"
       R"({"arguments":{},"id":"own","metadata":{"gemini":{"id":"own"}},"name":"f"}])"},
  };
  // Order is part of the comparison: calls must come back in the order the answer lists them.
  for (const auto& c : cases) EXPECT_EQ(calls_text(c.answer), c.calls) << c.name;
}

TEST(AgentUsage, TokensAndCredits) {
  using Tokens = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(extract_agent_usage_tokens(answer("openai", R"({"usage":{"input_tokens":5,"output_tokens":2}})")), (Tokens{5, 2}));
  // The chat completions names serve as a fallback when the responses names are absent.
  EXPECT_EQ(extract_agent_usage_tokens(answer("openai", R"({"usage":{"prompt_tokens":5,"completion_tokens":2}})")), (Tokens{5, 2}));
  // The fallback depends on the key being absent, not on its value: input_tokens is there, so -1
  // gives 0 and the 5 is not used.
  EXPECT_EQ(extract_agent_usage_tokens(answer("openai", R"({"usage":{"input_tokens":-1,"prompt_tokens":5}})")), (Tokens{0, 0}));
  EXPECT_EQ(extract_agent_usage_tokens(answer("claude", R"({"usage":{"input_tokens":3,"output_tokens":4}})")), (Tokens{3, 4}));
  EXPECT_EQ(extract_agent_usage_tokens(answer("gemini", R"({"usageMetadata":{"promptTokenCount":6,"candidatesTokenCount":1}})")), (Tokens{6, 1}));
  // Only integers count as token numbers; 12.0 and "12" both give 0.
  EXPECT_EQ(extract_agent_usage_tokens(answer("deepseek", R"({"usage":{"prompt_tokens":12.0,"completion_tokens":"12"}})")), (Tokens{0, 0}));
  EXPECT_EQ(extract_agent_usage_tokens(answer("deepseek", R"({})")), (Tokens{0, 0}));
  EXPECT_EQ(usage_credits(answer("orvane_member", R"({"usage":{"credits":3}})")), 3.0);
  EXPECT_EQ(usage_credits(answer("orvane_member", R"({"usage":{"credits":0.25}})")), 0.25);
  // Unlike token counts, credits of the wrong type give no value instead of 0, so an unreadable
  // charge is not mistaken for a free answer.
  EXPECT_EQ(usage_credits(answer("orvane_member", R"({"usage":{"credits":"3"}})")), std::nullopt);
}

}  // namespace
}  // namespace orvane::agent
