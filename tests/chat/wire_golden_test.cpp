// One golden table per wire format: the request bodies that correction, the
// single-turn assistant test and the agent build, and what each of them reads
// out of the same answers, byte for byte. The tables live in
// tests/fixtures/wire/<format>.json; ORVANE_WRITE_WIRE_GOLDEN=1 rewrites
// them from the current code (review the diff before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "agent/wire/anthropic_body.h"
#include "agent/wire/answer_readers.h"
#include "agent/wire/chat_completions_body.h"
#include "agent/wire/gemini_body.h"
#include "agent/wire/responses_body.h"
#include "agent/wire_conversation.h"
#include "ai/answer_parsing.h"
#include "ai/correction_request.h"
#include "ai/providers/correction_body.h"
#include "ai/providers/provider_registry.h"
#include "chat/wire/ai_chat_bodies.h"
#include "chat/wire/answer_readers.h"
#include "support/files.h"

namespace orvane::chat {
namespace {

using nlohmann::json;
using Golden = std::map<std::string, std::function<json()>>;

// The provider each format is asked for by, and a model of its family.
struct FormatUnderTest {
  const char* name;        // the fixture's file name
  const char* provider;    // an id whose entry speaks the format
  // The builders take the model besides the provider, so two rows can share a provider and still
  // yield different bodies, as the two responses rows are meant to.
  const char* model;
};

constexpr FormatUnderTest kChatCompletions{"chat_completions", "custom_api", "qwen-max"};
constexpr FormatUnderTest kResponses{"responses", "openai", "gpt-4.1"};
// Shares the fixture of kResponses: its cases are added to that table under names of their own.
constexpr FormatUnderTest kResponsesReasoning{"responses", "openai", "gpt-5.4-mini"};
constexpr FormatUnderTest kAnthropic{"anthropic", "claude", "claude-sonnet-4-6"};
constexpr FormatUnderTest kGemini{"gemini", "gemini", "gemini-3-pro-preview"};

// --- readings as JSON, so that one table holds them all ---

json optional_text(const std::optional<std::string>& text) { return text ? json(*text) : json(); }

// A missing text, status or reason becomes null, so the table tells it apart from one that is
// present but empty.
json correction_reading(const ai::CorrectionReply& reply, const std::optional<ai::TokenUsage>& usage) {
  json out = {{"text", optional_text(reply.text)},
              {"status", optional_text(reply.status)},
              {"reason", optional_text(reply.reason)},
              {"safety_signals", reply.safety_signals},
              {"filtered", reply.filtered}};
  // Usage is written as an array of prompt, completion and total, in that order. A reply without
  // usage gives null and not three zeros.
  out["usage"] = usage ? json{usage->prompt_tokens, usage->completion_tokens, usage->total_tokens} : json();
  return out;
}

// A count that was not found becomes null, which keeps it apart from a reported 0.
template <class Count>
json optional_count(const std::optional<Count>& count) {
  return count ? json(*count) : json();
}

// The text and the token counts are read with the provider's help, while the cache counts are read
// from the answer alone. The arrays hold prompt, completion and total, then cache read and cache
// write.
json chat_reading(const json& answer, std::string_view provider) {
  const AiChatUsage usage = extract_usage_tokens(answer, provider);
  const ChatCacheUsage cache = chat_cache_usage_tokens(answer);
  return {{"text", optional_text(extract_response_text(answer, provider))},
          {"usage",
           {optional_count(usage.prompt_tokens), optional_count(usage.completion_tokens),
            optional_count(usage.total_tokens)}},
          {"cache", {optional_count(cache.cache_read_tokens), optional_count(cache.cache_write_tokens)}}};
}

// The agent's readers take the answer together with its provider, so both are wrapped once and
// every reader below works on the same ModelAnswer. The tool calls keep the order in which they
// were parsed.
json agent_reading(const json& answer, std::string_view provider) {
  const agent::ModelAnswer model_answer{std::string(provider), answer};
  json calls = json::array();
  for (const agent::ToolCall& call : agent::parse_tool_calls(model_answer)) {
    // The word "absent" marks a call without metadata. A null would look the same as metadata that
    // is itself null.
    calls.push_back({{"id", call.id},
                     {"name", call.name},
                     {"arguments", call.arguments},
                     {"provider_metadata", call.provider_metadata ? *call.provider_metadata : json("absent")}});
  }
  const auto [input, output] = agent::extract_agent_usage_tokens(model_answer);
  const auto credits = agent::usage_credits(model_answer);
  // calls is moved into the result and must not be used after this. Credits become null when the
  // answer reports none, so that a cost of 0 stays distinct.
  return {{"text", optional_text(agent::extract_agent_response_text(model_answer))},
          {"reasoning", optional_text(agent::extract_reasoning_text(model_answer))},
          {"tool_calls", std::move(calls)},
          {"usage", {input, output}},
          {"cache_read", agent::usage_cache_read_tokens(model_answer)},
          {"credits", credits ? json(*credits) : json()}};
}

// --- the callers' bodies ---

json correction(const FormatUnderTest& format, bool use_function_call, float temperature = 0.1f,
                std::uint32_t limit = 4096) {
  // The entry is used twice, as the request's provider and as the argument that selects the body,
  // so the two cannot disagree about the format.
  const ai::LanguageModelProvider& entry = ai::wire_provider(format.provider);
  ai::CorrectionRequest request;
  request.model = format.model;
  request.provider = &entry;
  // "S" and "U" are the system prompt and the user text in the other callers' bodies too. The
  // comparison of the callers at the end of this file depends on that.
  const ai::ProviderCall call{request, "S", "U", 10, temperature, limit, use_function_call};
  return ai::correction_body(entry, call);
}

// The tier reaches the OpenAI-style builder alone; for the Anthropic and Gemini formats it has no
// effect on the body.
json assistant_test(const FormatUnderTest& format, const std::optional<std::string>& image, double temperature = 0.7,
                    std::uint32_t limit = 4096, const std::optional<std::string>& tier = std::nullopt) {
  // There is no default case, so a compiler that warns about unhandled enumerators will point here
  // when a wire format is added. The two formats that break out share one builder, which gets the
  // provider as an argument.
  switch (ai::wire_provider(format.provider).wire) {
    case ai::WireFormat::anthropic:
      return build_ai_chat_anthropic_body("S", "U", image, temperature, limit, format.model);
    case ai::WireFormat::gemini:
      return build_ai_chat_gemini_body("S", "U", image, temperature, limit, format.model);
    case ai::WireFormat::responses:
    case ai::WireFormat::chat_completions:
      break;
  }
  return build_ai_chat_openai_body("S", "U", image, temperature, limit, format.model, format.provider, tier,
                                   std::nullopt);
}

// Temperature and output limit are not parameters, because the agent's builders set their own. The
// spans do not own their elements, so the conversation and tools must live until the call returns.
// long_output matters to Chat Completions alone.
json agent_body(const FormatUnderTest& format, std::span<const json> conversation, std::span<const json> tools,
                bool long_output = false) {
  switch (ai::wire_provider(format.provider).wire) {
    case ai::WireFormat::anthropic:
      return agent::build_anthropic_messages_body(conversation, tools, format.model);
    case ai::WireFormat::gemini:
      return agent::build_gemini_body(conversation, tools, format.model);
    case ai::WireFormat::responses:
      return agent::build_responses_body(conversation, tools, format.model);
    case ai::WireFormat::chat_completions:
      break;
  }
  return agent::build_chat_completions_body(conversation, tools, format.model, format.provider, std::nullopt,
                                            std::nullopt, long_output);
}

// The same two texts as in correction() and assistant_test(), written as a conversation, so that
// the agent can be compared with the single-turn callers.
std::vector<json> system_and_user() { return {{{"role", "system"}, {"content", "S"}}, {{"role", "user"}, {"content", "U"}}}; }

// The bodies every format's table holds, with the format's own provider and model.
void add_bodies(Golden& golden, const FormatUnderTest& format) {
  // The closures run later, in check_golden, when these locals are gone. Capturing by copy keeps
  // the vectors alive, and it copies the format that the reference stands for, not the reference.
  const std::vector<json> conversation = agent::wire_test::wire_conversation();
  const std::vector<json> tools = agent::wire_test::wire_tools();
  const std::vector<json> plain = system_and_user();
  // The map's key is also the key in the fixture. Assigning to a name that is already taken
  // replaces the earlier case without a sound, so each added case needs a name of its own.
  golden["body/correction/function_call"] = [=] { return correction(format, true); };
  golden["body/correction/plain_text"] = [=] { return correction(format, false); };
  golden["body/assistant_test/text"] = [=] { return assistant_test(format, std::nullopt); };
  golden["body/assistant_test/screenshot"] = [=] { return assistant_test(format, "QUJD"); };
  golden["body/assistant_test/empty_screenshot"] = [=] { return assistant_test(format, ""); };
  golden["body/agent/conversation_with_tools"] = [=] { return agent_body(format, conversation, tools); };
  // The braces give an empty span of tools. Comparing this entry with the one before shows what
  // the tools add to a body whose conversation is the same.
  golden["body/agent/conversation_without_tools"] = [=] { return agent_body(format, conversation, {}); };
  golden["body/agent/system_and_user"] = [=] { return agent_body(format, plain, {}); };
}

// Every caller's reading of each answer.
void add_readings(Golden& golden, const FormatUnderTest& format, const std::map<std::string, json>& answers,
                  ai::CorrectionReply (*correction_parse)(const json&, bool),
                  std::optional<ai::TokenUsage> (*correction_usage)(const json&)) {
  // Four entries come from each answer. A table with three answers therefore holds 12 readings
  // beside its 8 common bodies: 20 entries for Anthropic, and 23 for the formats that add three
  // bodies of their own.
  for (const auto& [name, answer] : answers) {
    // Both the answer and the parser are captured by copy, so the closure does not depend on the
    // map of answers. The flag tells the parser whether the correction was asked for as a function
    // call; usage is read the same way in both cases.
    golden["answer/" + name + "/correction"] = [=] {
      return correction_reading(correction_parse(answer, true), correction_usage(answer));
    };
    golden["answer/" + name + "/correction_without_tool"] = [=] {
      return correction_reading(correction_parse(answer, false), correction_usage(answer));
    };
    golden["answer/" + name + "/assistant_test"] = [=] { return chat_reading(answer, format.provider); };
    golden["answer/" + name + "/agent"] = [=] { return agent_reading(answer, format.provider); };
  }
}

// Gives the OpenAI-style parser the signature that add_readings expects. The flag is dropped, so
// in the two tables that use this adapter the readings with and without the tool are equal by
// construction.
ai::CorrectionReply openai_style(const json& reply, bool) { return ai::parse_correction_response(reply); }

// Compares every entry with the fixture of `format`, or rewrites the fixture.
void check_golden(const char* format, const Golden& golden) {
  const std::string relative = std::string("wire/") + format + ".json";
  json actual = json::object();
  // Here the bodies are built and the answers read. It happens before the choice between writing
  // and comparing, so both ways work on the same values.
  for (const auto& [name, make] : golden) actual[name] = make();
  // Any value other than exactly "1" leaves the comparison on. When writing, the function returns
  // before any check, so such a run passes and says nothing about the code.
  if (const char* write = std::getenv("ORVANE_WRITE_WIRE_GOLDEN"); write && std::string_view(write) == "1") {
    test::write_file(test::fixture_path(relative), actual.dump(2) + "\n");
    return;
  }
  // With exceptions off, broken JSON gives a discarded value, which is not an object. The
  // assertion below then fails and names the file, where an exception would not.
  const json expected = json::parse(test::read_fixture(relative), nullptr, false);
  ASSERT_TRUE(expected.is_object()) << relative;
  for (const auto& [name, value] : actual.items()) {
    // A missing name ends the whole check, since there is nothing to compare with. A differing
    // value is reported and the loop goes on, so one run shows all the differences up to there.
    ASSERT_TRUE(expected.contains(name)) << format << ": no golden for " << name;
    // The dumps are compared, not the values, because this JSON library holds 3 and 3.0 to be
    // equal, while their texts differ. Its objects keep their keys sorted, so the order in which a
    // body was filled does not matter.
    EXPECT_EQ(value.dump(), expected.at(name).dump()) << format << ": " << name;
  }
  // By now every built entry was found in the fixture, so a larger size there means stale entries,
  // such as those left after a case was renamed or removed.
  EXPECT_EQ(expected.size(), actual.size()) << format << ": the table holds entries no case builds";
}

// The answers: a plain text answer, one with tool calls and reasoning, and
// one whose usage stands in unusual places.
TEST(WireGolden, ChatCompletions) {
  Golden golden;
  add_bodies(golden, kChatCompletions);
  golden["body/correction/function_call_temperature_0.5"] = [] { return correction(kChatCompletions, true, 0.5f, 16384); };
  // The tier is passed with spaces around it, so the fixture records what the builder makes of a
  // value that was not trimmed.
  golden["body/assistant_test/volcengine_fast"] = [] {
    return assistant_test({"chat_completions", "volcengine", "doubao-seed-2-0-lite-260428"}, std::nullopt, 0.7, 4096,
                          " fast ");
  };
  // The sole case with long_output set; the same two messages without the flag are covered by the
  // common bodies, though for another provider and model.
  golden["body/agent/long_output_kimi"] = [] {
    const std::vector<json> plain = system_and_user();
    return agent_body({"chat_completions", "kimi", "kimi-k2.6"}, plain, {}, true);
  };
  // In "tool_calls" the arguments are JSON text inside a string, just one call carries extra
  // content, and usage has no total. In "odd_usage" the counts use input and output names, the
  // total is 3.0 although 7 + 2 = 9, and a negative cache count stands beside a usable nested one,
  // so the table shows which value each reader prefers.
  const std::map<std::string, json> answers = {
      {"text", json::parse(R"({"choices":[{"finish_reason":"stop","message":{"role":"assistant","content":" Hello. "}}],
          "usage":{"prompt_tokens":12,"completion_tokens":5,"total_tokens":17,
                   "prompt_tokens_details":{"cached_tokens":4}}})")},
      {"tool_calls", json::parse(R"({"choices":[{"finish_reason":"tool_calls","message":{"role":"assistant",
          "content":"","reasoning_content":"Thinking it over.",
          "tool_calls":[
            {"id":"call_1","type":"function","function":{"name":"return_correction",
             "arguments":"{\"status\":\"ok\",\"text\":\"今天天气很好。\"}"}},
            {"id":"call_2","type":"function","function":{"name":"read_file","arguments":"{\"path\":\"a.md\"}"},
             "extra_content":{"thought_signature":"sig"}}]}}],
          "usage":{"prompt_tokens":30,"completion_tokens":9,"cache_read_input_tokens":20,
                   "cache_creation_input_tokens":3,"credits":0.25}})")},
      {"odd_usage", json::parse(R"({"choices":[{"finish_reason":"content_filter","message":{"content":null}}],
          "usage":{"input_tokens":7,"output_tokens":2,"total_tokens":3.0,
                   "cache_read_input_tokens":-1,"prompt_tokens_details":{"cached_tokens":6}}})")},
  };
  // Chat Completions and Responses go through the same correction parser and usage reader, so a
  // change to either can alter both tables.
  add_readings(golden, kChatCompletions, answers, openai_style, ai::parse_token_usage);
  check_golden("chat_completions", golden);
}

TEST(WireGolden, Responses) {
  Golden golden;
  add_bodies(golden, kResponses);
  // The reasoning model gets one body from each caller, beside the common bodies built for
  // kResponses, so that differences between the two models show up within one table.
  golden["body/correction/reasoning_model"] = [] { return correction(kResponsesReasoning, true); };
  golden["body/assistant_test/reasoning_model"] = [] { return assistant_test(kResponsesReasoning, "QUJD"); };
  golden["body/agent/reasoning_model_with_tools"] = [] {
    return agent_body(kResponsesReasoning, agent::wire_test::wire_conversation(), agent::wire_test::wire_tools());
  };
  // The first answer has the text twice, with spaces at the top level and without them in the
  // message, which shows the source a reader used. In the second, a refusal splits the text, and
  // the last call has no call_id and gives its arguments as an object, not a string. The third
  // uses the Chat Completions names for its counts.
  const std::map<std::string, json> answers = {
      {"text", json::parse(R"({"output_text":"  Hello.  ","output":[{"type":"message","role":"assistant",
          "content":[{"type":"output_text","text":"Hello."}]}],
          "usage":{"input_tokens":12,"output_tokens":5,"total_tokens":17,
                   "input_tokens_details":{"cached_tokens":8}}})")},
      {"tool_calls", json::parse(R"({"output":[
          {"type":"reasoning","id":"rs_1","summary":[{"type":"summary_text","text":"Plan."}]},
          {"type":"message","role":"assistant","content":[{"type":"output_text","text":"Part one, "},
            {"type":"refusal","refusal":"no"},{"type":"output_text","text":"part two."}]},
          {"type":"function_call","id":"fc_1","call_id":"call_1","name":"return_correction",
           "arguments":"{\"status\":\"ok\",\"text\":\"纠正后\",\"reason\":\" r \"}"},
          {"type":"function_call","id":"fc_2","name":"read_file","arguments":{"path":"a.md"}}],
          "usage":{"input_tokens":40,"output_tokens":10,"credits":1}})")},
      {"odd_usage", json::parse(R"({"output":[],"usage":{"prompt_tokens":9,"completion_tokens":4,
          "prompt_tokens_details":{"cached_tokens":2}}})")},
  };
  add_readings(golden, kResponses, answers, openai_style, ai::parse_token_usage);
  check_golden("responses", golden);
}

TEST(WireGolden, Anthropic) {
  Golden golden;
  add_bodies(golden, kAnthropic);
  // These answers report no total, so a total in the table was worked out by the reader. In the
  // second, text stands before and after the tool calls, and the stop reason is the token limit.
  // The third has a filtered status without text and lacks the input count.
  const std::map<std::string, json> answers = {
      {"text", json::parse(R"({"stop_reason":"end_turn","content":[{"type":"text","text":" Hello. "}],
          "usage":{"input_tokens":12,"output_tokens":5,"cache_read_input_tokens":10,
                   "cache_creation_input_tokens":2}})")},
      {"tool_calls", json::parse(R"({"stop_reason":"max_tokens","content":[
          {"type":"thinking","thinking":"Let me see."},
          {"type":"text","text":"First."},
          {"type":"tool_use","id":"toolu_1","name":"return_correction","input":{"status":"ok","text":" 纠正后 "}},
          {"type":"tool_use","id":"toolu_2","name":"read_file","input":{"path":"a.md"}},
          {"type":"text","text":"Second."}],
          "usage":{"input_tokens":30,"output_tokens":9}})")},
      {"odd_usage", json::parse(R"({"content":[{"type":"tool_use","id":"t","name":"return_correction",
          "input":{"status":"filtered","reason":"policy"}}],"usage":{"output_tokens":12}})")},
  };
  // Unlike the OpenAI-style tables, this one hands over its parser directly, so the flag reaches
  // it and the two correction readings of an answer may differ.
  add_readings(golden, kAnthropic, answers, ai::parse_anthropic_correction_response, ai::parse_anthropic_usage);
  check_golden("anthropic", golden);
}

TEST(WireGolden, Gemini) {
  Golden golden;
  add_bodies(golden, kGemini);
  // The three extra cases each take a different caller and another Gemini model, to pin down what
  // the builders do differently by model.
  golden["body/correction/gemini_2_flash"] = [] { return correction({"gemini", "gemini", "gemini-2.0-flash"}, true); };
  golden["body/assistant_test/gemini_2_5_pro"] = [] {
    return assistant_test({"gemini", "gemini", "gemini-2.5-pro"}, std::nullopt);
  };
  golden["body/agent/gemini_3_flash"] = [] {
    const std::vector<json> plain = system_and_user();
    return agent_body({"gemini", "gemini", "gemini-3-flash-preview"}, plain, {});
  };
  // The first total is 20 while 12 + 5 = 17, which tells a total that was read from one that was
  // added up. The second marks one text part as a thought, gives a signature to the first call and
  // an id to the other. The third has no candidates, counts of 0 that must not be mistaken for
  // missing ones, and a fractional cache count.
  const std::map<std::string, json> answers = {
      {"text", json::parse(R"({"candidates":[{"finishReason":"STOP","content":{"role":"model",
          "parts":[{"text":" Hello. "}]}}],
          "usageMetadata":{"promptTokenCount":12,"candidatesTokenCount":5,"totalTokenCount":20,
                           "cachedContentTokenCount":6}})")},
      {"tool_calls", json::parse(R"({"candidates":[{"content":{"role":"model","parts":[
          {"text":"Thinking.","thought":true},
          {"text":"Answer."},
          {"functionCall":{"name":"return_correction","args":{"status":"ok","text":" 纠正后 "}},
           "thoughtSignature":"sig_a"},
          {"functionCall":{"id":"fc_9","name":"read_file","args":{"path":"a.md"}}}]}}],
          "usageMetadata":{"promptTokenCount":30,"candidatesTokenCount":9}})")},
      {"odd_usage", json::parse(R"({"promptFeedback":{"blockReason":"SAFETY"},
          "usageMetadata":{"promptTokenCount":0,"candidatesTokenCount":0,"cachedContentTokenCount":1.5}})")},
  };
  add_readings(golden, kGemini, answers, ai::parse_gemini_correction_response, ai::parse_gemini_usage);
  check_golden("gemini", golden);
}

// Given the same system prompt, user text, temperature and output limit,
// the three callers send one body, byte for byte.
TEST(WireGolden, CallersAgreeOnTheSingleTurnFrame) {
  // The temperature is 0.5 because float and double both hold it exactly. The correction takes a
  // float and the assistant test a double, and a value such as 0.1 widens to other digits, which
  // would make the dumps differ.
  const std::vector<json> plain = system_and_user();
  // Chat Completions: the plain correction, the assistant test and the agent
  // at the agent's own temperature and limit.
  const json agent_chat = agent_body(kChatCompletions, plain, {});
  // The agent's body is the reference, as its temperature and limit cannot be passed in. If the
  // agent's own values change, the 0.5 and 8192 here have to follow.
  EXPECT_EQ(correction(kChatCompletions, false, 0.5f, 8192).dump(), agent_chat.dump());
  EXPECT_EQ(assistant_test(kChatCompletions, std::nullopt, 0.5, 8192).dump(), agent_chat.dump());
  const json agent_responses = agent_body(kResponses, plain, {});
  // The agent's limit for this format is 16384, twice the one it uses for Chat Completions above.
  EXPECT_EQ(correction(kResponses, false, 0.5f, 16384).dump(), agent_responses.dump());
  EXPECT_EQ(assistant_test(kResponses, std::nullopt, 0.5, 16384).dump(), agent_responses.dump());
  // Gemini and Anthropic: the correction and the assistant test (the agent's
  // Anthropic system prompt carries its cache mark, and its Gemini limit is
  // its own).
  EXPECT_EQ(correction(kGemini, false, 0.5f, 8192).dump(), assistant_test(kGemini, std::nullopt, 0.5, 8192).dump());
  // The agent is left out here, so these two callers are free to agree on any limit; 8192 is
  // simply given to both.
  EXPECT_EQ(correction(kAnthropic, false, 0.5f, 8192).dump(),
            assistant_test(kAnthropic, std::nullopt, 0.5, 8192).dump());
}

}  // namespace
}  // namespace orvane::chat
