// The four request bodies of the agent, byte for byte: one conversation in
// every wire format and for the providers whose entries shape the body, then
// the edge cases of each builder.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agent/wire/anthropic_body.h"
#include "agent/wire/chat_completions_body.h"
#include "agent/wire/content_text.h"
#include "agent/wire/gemini_body.h"
#include "agent/wire/responses_body.h"
#include "agent/wire_conversation.h"
#include "json/read_write.h"
#include "ai/providers/provider_registry.h"
#include "log/log.h"
#include "support/files.h"

namespace orvane::agent {
namespace {

using json::Value;

// A row pairs a fixture with a closure that takes just the conversation and the tools, so builders
// with different parameter lists can run in one loop.
struct Golden {
  const char* file;  // under tests/fixtures/agent/wire
  std::function<Value(std::span<const Value>, std::span<const Value>)> build;
};

// Model, provider, tier, route and output flag are bound here, row by row. A new row needs a
// fixture of the same name, since the test reads every file listed.
std::vector<Golden> goldens() {
  using Route = config::OpenRouterRoutePreference;
  // Only the chat builder takes a provider, tier, route and output flag, so this helper binds
  // those for the rows that differ in nothing else.
  auto chat = [](const char* provider, const char* model, std::optional<std::string> tier, std::optional<Route> route,
                 bool long_output) {
    // Captured by copy because the closure outlives the call to chat; references to its parameters
    // would dangle by the time the test runs it. The copied char pointers refer to string
    // literals, which stay valid.
    return [=](std::span<const Value> conversation, std::span<const Value> tools) {
      return build_chat_completions_body(conversation, tools, model, provider, tier, route, long_output);
    };
  };
  // Some inputs are deliberately untidy: the model "DeepSeek-V4-Pro " ends in a space and the tier
  // " fast " is padded on both sides. The kimi row asks for long output with a model that the
  // table further down keeps at 8192.
  return {
      {"responses_gpt-5.4.json", [](auto c, auto t) { return build_responses_body(c, t, "gpt-5.4"); }},
      {"anthropic_claude-sonnet-4-5.json",
       [](auto c, auto t) { return build_anthropic_messages_body(c, t, "claude-sonnet-4-5"); }},
      {"gemini_gemini-2.5-flash.json", [](auto c, auto t) { return build_gemini_body(c, t, "gemini-2.5-flash"); }},
      {"chat_deepseek_long.json", chat("deepseek", "DeepSeek-V4-Pro ", std::nullopt, std::nullopt, true)},
      {"chat_kimi_k2.6-turbo.json", chat("kimi", "kimi-k2.6-turbo", std::nullopt, std::nullopt, true)},
      {"chat_volcengine_fast.json",
       chat("volcengine", "doubao-seed-2-0-pro-260215", std::string(" fast "), std::nullopt, true)},
      {"chat_openrouter_only.json",
       chat("openrouter", "anthropic/claude-sonnet-4.5", std::nullopt, Route{"only", "anthropic"}, false)},
      {"chat_minimax_m3.json", chat("minimax", "MiniMax-M3", std::nullopt, std::nullopt, false)},
  };
}

TEST(RequestBodyGoldens, OneConversationInEveryFormat) {
  // Built once and shared by every row, so a difference between two fixtures comes from the
  // builder and its bound arguments, not from the input.
  const auto conversation = wire_test::wire_conversation();
  const auto tools = wire_test::wire_tools();
  for (const auto& golden : goldens()) {
    // The serializer's text has no final line break but the fixtures end with one, so it is added
    // before the comparison. The file name in the message tells which row failed.
    EXPECT_EQ(json::write_pretty(golden.build(conversation, tools)) + "\n",
              test::read_fixture(std::string("agent/wire/") + golden.file))
        << golden.file;
  }
}

// Meant for literals known to be valid: value() has nothing to hand back when the text does not
// parse.
Value parse(const char* text) { return json::parse(text).value(); }
// The parsed array needs a name: begin and end must come from the same object, and it has to live
// until the elements are copied into the vector.
std::vector<Value> messages(const char* array) {
  const Value parsed = parse(array);
  return {parsed.begin(), parsed.end()};
}
// The least a declaration can hold. Description and parameters are left out, so the expected
// bodies show what a builder fills in: an empty description and {"type":"object"}.
Value tool(const char* name) { return {{"type", "function"}, {"function", {{"name", name}}}}; }

TEST(ChatCompletionsBody, CarriesOnlyWireKeys) {
  // The conversation's own keys would make a strict server refuse the request.
  const auto conversation = messages(R"([
    {"role":"assistant","content":null,"reasoning_content":"r","tool_calls":[{"id":"c","type":"function","function":{"name":"f","arguments":"{}"},"provider_metadata":{"x":1},"extra_content":{"thought_signature":"s"}}]},
    {"role":"tool","tool_call_id":"c","tool_name":"f","content":"ok","provider_metadata":{"x":1}},
    "not an object"])");
  // The call loses provider_metadata but keeps extra_content; the tool message loses tool_name and
  // provider_metadata. Null content stays null, and an entry that is not an object passes through
  // unchanged.
  const Value body = build_chat_completions_body(conversation, {}, "m", "custom_api", std::nullopt, std::nullopt, false);
  EXPECT_EQ(json::write_compact(body["messages"]),
            R"([{"content":null,"reasoning_content":"r","role":"assistant","tool_calls":[{"extra_content":{"thought_signature":"s"},"function":{"arguments":"{}","name":"f"},"id":"c","type":"function"}]},)"
            R"({"content":"ok","role":"tool","tool_call_id":"c"},"not an object"])");
  // With no tools the key is absent altogether, not an empty array.
  EXPECT_FALSE(body.contains("tools"));
  // An empty conversation still yields a messages array. Asking for long output changes nothing
  // for a provider and model that are not on the long list, so the limit stays at 8192.
  EXPECT_EQ(json::write_compact(build_chat_completions_body({}, {}, "m", "x", std::nullopt, std::nullopt, true)),
            R"({"max_tokens":8192,"messages":[],"model":"m","temperature":0.5})");
}

// The long ceiling depends on three things together: the flag, the provider and the model name.
// The table pairs names that qualify with near misses.
TEST(ChatCompletionsBody, LongOutputModelsByProvider) {
  struct Case {
    const char* provider;
    const char* model;
    std::uint32_t long_limit;  // with long_output; without it the default ceiling
  };
  // Letter case and outer spaces do not matter, but a longer or shorter name does: glm-5 gets
  // 32768 and glm-50 gets 8192, while mimo-v2.50 and minimax-m25 also miss. The provider counts as
  // well: doubao-seed-2-0-pro is long for volcengine and not for ark_coding, and the dotted
  // spelling is the other way round. Under custom_api even deepseek-v4-pro stays at 8192.
  const Case cases[] = {
      {"deepseek", "DeepSeek-V4-Pro ", 32768}, {"deepseek", "deepseek-v4-flash", 32768},
      {"deepseek", "deepseek-v4", 8192},       {"qwen", "qwen3.6-plus", 32768},
      {"qwen", "qwen3.5-plus", 8192},          {"kimi", "kimi-k2.6", 32768},
      {"kimi", "kimi-k2.6-turbo", 8192},       {"mimo", "mimo-v2.5-pro", 32768},
      {"mimo_token_plan", "MiMo-V2.5", 32768}, {"mimo", "mimo-v2.50", 8192},
      {"zhipu", "glm-5.1", 32768},             {"zhipu", "glm-5", 32768},
      {"zhipu", "glm-4.7", 32768},             {"zhipu", "glm-50", 8192},
      {"minimax", "MiniMax-M2.5", 32768},      {"minimax_token_plan", "minimax-m2", 32768},
      {"minimax", "minimax-m25", 8192},        {"volcengine", "doubao-seed-2-0-pro", 32768},
      {"ark_coding", "doubao-seed-2-0-pro", 8192}, {"ark_coding", "doubao-seed-2.0-pro", 32768},
      {"volcengine", "doubao-seed-2.0-pro", 8192}, {"orvane_member", "orvane-pro", 32768},
      {"openrouter", "qwen/qwen3.6-plus", 8192},   {"custom_api", "deepseek-v4-pro", 8192},
  };
  for (const auto& c : cases) {
    // Builds a fresh body for the current row, so the two calls below differ only in the flag.
    auto limit_of = [&](bool long_output) {
      const Value body = build_chat_completions_body({}, {}, c.model, c.provider, std::nullopt, std::nullopt, long_output);
      // Providers name the limit differently; minimax, for one, uses max_completion_tokens. Trying
      // the three names in turn keeps the table free of key names.
      for (const char* key : {"max_tokens", "max_completion_tokens", "max_output_tokens"}) {
        if (body.contains(key)) return body[key].get<std::uint32_t>();
      }
      // Zero equals no limit in the table, so a body without any of the three keys fails its row
      // instead of passing unnoticed.
      return 0u;
    };
    EXPECT_EQ(limit_of(true), c.long_limit) << c.provider << " " << c.model;
    // Without the flag the long models fall back to 8192 too, so a model name alone does not raise
    // the ceiling.
    EXPECT_EQ(limit_of(false), 8192u) << c.provider << " " << c.model;
  }
}

TEST(ChatCompletionsBody, OpenAiGetsTheResponsesBodyAndMiniMaxClampsItsTemperature) {
  const auto conversation = wire_test::wire_conversation();
  const auto tools = wire_test::wire_tools();
  // For openai the chat builder returns the same body as the Responses builder. Tier, route and
  // long output are all set here, yet the other side is built without them, so equality proves
  // that they leave no trace.
  EXPECT_EQ(build_chat_completions_body(conversation, tools, "gpt-4o", "openai", std::string("fast"),
                                        config::OpenRouterRoutePreference{"only", "x"}, true),
            build_responses_body(conversation, tools, "gpt-4o"));
  // MiniMax takes temperatures up to 2 only.
  Value body = {{"temperature", 2.5}, {"max_tokens", 10}};
  // The hook edits the body in place. It lowers 2.5 to 2.0 and moves the value 10 from max_tokens
  // to max_completion_tokens, with the old key gone.
  ai::wire_provider("minimax").request_params(body, "MiniMax-M2.5");
  EXPECT_EQ(json::write_compact(body), R"({"max_completion_tokens":10,"temperature":2.0})");
}

// Each row compares the whole body, so an added or lost key anywhere fails it.
TEST(ResponsesBody, InstructionsInputsAndReasoningOptions) {
  struct Case {
    const char* name;
    const char* conversation;
    // The model picks the options. gpt-4o-mini keeps temperature 0.5; the other three send
    // reasoning and text verbosity in its place. Effort is "none" for GPT-5.4 and "minimal" for
    // gpt-5 and o3, and only the gpt-5 row asks for encrypted reasoning. Limits are 16384 for
    // gpt-4o-mini and o3, 8192 for the other two.
    const char* model;
    // A declaration without a function object is dropped. When none is left, as in the third row,
    // the body has no tools key.
    std::vector<Value> tools;
    const char* body;
  };
  // System texts join with a blank line into instructions, and a blank one adds none. A user
  // message without usable parts still sends one empty text. Results need a call id: "lost" has
  // none and vanishes. An image result is sent as JSON text, followed by a user message that shows
  // the image. A call without an id is dropped, and arguments given as an object instead of a
  // string become "{}".
  const Case cases[] = {
      {"blank system, user string", R"([{"role":"system","content":" \n"},{"role":"user","content":"hi"},{"role":"developer","content":"x"}])",
       "gpt-4o-mini", {},
       R"({"input":[{"content":[{"text":"hi","type":"input_text"}],"role":"user","type":"message"}],"max_output_tokens":16384,"model":"gpt-4o-mini","store":false,"temperature":0.5})"},
      {"two system texts, user parts", R"([{"role":"system","content":"A"},{"role":"user","content":[]},{"role":"system","content":[{"text":"B"}]},
         {"role":"user","content":[{"type":"image_url","image_url":"x"},{"type":"text"},{"type":"note","text":"n"},{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}}]},{"role":"user"},{"role":"user","content":null}])",
       "gpt-5", {tool("f"), {{"type", "function"}}},
       R"({"include":["reasoning.encrypted_content"],"input":[{"content":[{"text":"","type":"input_text"}],"role":"user","type":"message"},)"
       R"({"content":[{"text":"","type":"input_text"},{"text":"n","type":"input_text"},{"detail":"auto","image_url":"data:image/png;base64,QQ","type":"input_image"}],"role":"user","type":"message"},)"
       R"({"content":[{"text":"","type":"input_text"}],"role":"user","type":"message"},{"content":[{"text":"null","type":"input_text"}],"role":"user","type":"message"}],)"
       R"("instructions":"A\n\nB","max_output_tokens":8192,"model":"gpt-5","reasoning":{"effort":"minimal"},"store":false,"text":{"verbosity":"low"},)"
       R"("tools":[{"description":"","name":"f","parameters":{"type":"object"},"type":"function"}]})"},
      {"tool results and their images", R"([{"role":"tool","tool_call_id":"c1","content":[{"type":"image_url","image_url":{"url":"u"}}]},
         {"role":"tool","tool_call_id":"c2","tool_name":"t","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]},{"role":"tool","content":"lost"},{"role":"tool","tool_call_id":"c3"}])",
       "GPT-5.4", {{{"type", "function"}}},
       R"({"input":[{"call_id":"c1","output":"[{\"image_url\":{\"url\":\"u\"},\"type\":\"image_url\"}]","type":"function_call_output"},)"
       R"({"content":[{"text":"Tool tool returned visual attachment(s) for call c1.","type":"input_text"},{"detail":"auto","image_url":"u","type":"input_image"}],"role":"user","type":"message"},)"
       R"({"call_id":"c2","output":"a\nb","type":"function_call_output"},{"call_id":"c3","output":"","type":"function_call_output"}],)"
       R"("max_output_tokens":8192,"model":"GPT-5.4","reasoning":{"effort":"none"},"store":false,"text":{"verbosity":"low"}})"},
      {"assistant text, calls without replay", R"([{"role":"assistant","content":"  "},{"role":"assistant","content":"t","tool_calls":[{"id":"c","function":{"name":"f","arguments":{"a":1}}},{"function":{"name":"g"}}]}])",
       "o3", {},
       R"({"input":[{"content":[{"text":"t","type":"output_text"}],"role":"assistant","type":"message"},{"arguments":"{}","call_id":"c","name":"f","type":"function_call"}],)"
       R"("max_output_tokens":16384,"model":"o3","reasoning":{"effort":"minimal"},"store":false,"text":{"verbosity":"low"}})"},
  };
  for (const auto& c : cases) {
    // The serializer sorts object keys, so the expected text lists them alphabetically, whatever
    // order the builder sets them in.
    EXPECT_EQ(json::write_compact(build_responses_body(messages(c.conversation), c.tools, c.model)), c.body) << c.name;
  }
}

// Covers how a flat conversation is regrouped: system text moves out of the messages, tool results
// become user blocks, and a cache mark goes on chosen blocks.
TEST(AnthropicBody, SystemResultsAndCacheMarks) {
  struct Case {
    const char* name;
    const char* conversation;
    const char* expected;  // "system" and "messages"
  };
  // Results 1, 2 and 3 share one user message; "more" opens another, and "y" after it gets its
  // own. The empty assistant message disappears. System content [1] leaves the earlier "B" in
  // force, while an empty string clears it. The mark goes on the last block of the opening user
  // message when its parts include an image, even if that last block is text; an image in a later
  // message gets none.
  const Case cases[] = {
      {"no system", R"([{"role":"user"}])", R"([[],[{"content":"","role":"user"}]])"},
      {"the last system text wins", R"([{"role":"system","content":"A"},{"role":"system","content":"B"},{"role":"system","content":[1]}])",
       R"([[{"cache_control":{"type":"ephemeral"},"text":"B","type":"text"}],[]])"},
      {"an empty system text clears it", R"([{"role":"system","content":"A"},{"role":"system","content":""}])", R"([[],[]])"},
      {"one turn's results merge; a plain user message starts anew",
       R"([{"role":"user","content":"go"},{"role":"assistant","content":"","tool_calls":[{"function":{"name":"f","arguments":"{\"a\":1}"}}]},
          {"role":"tool","tool_call_id":"1","content":"x"},{"role":"tool","tool_call_id":"2"},{"role":"tool","tool_call_id":"3","content":[{"type":"image_url","image_url":{"url":"https://x"}}]},
          {"role":"assistant","content":null},{"role":"user","content":[{"type":"text","text":"more"}]},{"role":"tool","content":"y"}])",
       R"([[],[{"content":"go","role":"user"},{"content":[{"id":"","input":{"a":1},"name":"f","type":"tool_use"}],"role":"assistant"},)"
       R"({"content":[{"content":"x","tool_use_id":"1","type":"tool_result"},{"content":"","tool_use_id":"2","type":"tool_result"},{"content":[],"tool_use_id":"3","type":"tool_result"}],"role":"user"},)"
       R"({"content":[{"text":"more","type":"text"}],"role":"user"},{"content":[{"content":"y","tool_use_id":"","type":"tool_result"}],"role":"user"}]])"},
      {"opening image last carries the mark",
       R"([{"role":"user","content":[{"type":"text","text":"t"},{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}}]}])",
       R"([[],[{"content":[{"text":"t","type":"text"},{"cache_control":{"type":"ephemeral"},"source":{"data":"QQ","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"}]])"},
      {"opening text after the image carries it",
       R"([{"role":"user","content":[{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}},{"type":"text","text":"t"}]},{"role":"user","content":[{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}}]}])",
       R"([[],[{"content":[{"source":{"data":"QQ","media_type":"image/png","type":"base64"},"type":"image"},{"cache_control":{"type":"ephemeral"},"text":"t","type":"text"}],"role":"user"},)"
       R"({"content":[{"source":{"data":"QQ","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"}]])"},
      {"opening string or imageless parts carry none", R"([{"role":"user","content":"t"},{"role":"user","content":[{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}}]}])",
       R"([[],[{"content":"t","role":"user"},{"content":[{"source":{"data":"QQ","media_type":"image/png","type":"base64"},"type":"image"}],"role":"user"}]])"},
  };
  for (const auto& c : cases) {
    const Value body = build_anthropic_messages_body(messages(c.conversation), {}, "claude-3-7");
    // Wrapping both members in one array lets a single string pin them together, including an
    // empty system list.
    EXPECT_EQ(json::write_compact(Value::array({body["system"], body["messages"]})), c.expected) << c.name;
    EXPECT_FALSE(body.contains("tools"));
  }
}

TEST(AnthropicBody, LimitsToolsAndUnparseableArguments) {
  // The ceiling follows the model name: the haiku model gets 16384 and the sonnet model 8192.
  EXPECT_EQ(build_anthropic_messages_body({}, {}, "claude-3-5-haiku")["max_tokens"], 16384);
  EXPECT_EQ(build_anthropic_messages_body({}, {}, "claude-sonnet-4-6")["max_tokens"], 8192);
  // One mark on the last declaration is all there is; "a" and "b" stay unmarked.
  EXPECT_EQ(json::write_compact(build_anthropic_messages_body({}, std::vector<Value>{tool("a"), tool("b"), tool("c")}, "m")["tools"]),
            R"([{"description":"","input_schema":{"type":"object"},"name":"a"},{"description":"","input_schema":{"type":"object"},"name":"b"},)"
            R"({"cache_control":{"type":"ephemeral"},"description":"","input_schema":{"type":"object"},"name":"c"}])");
  // The last declaration does not convert: no mark anywhere.
  EXPECT_EQ(json::write_compact(build_anthropic_messages_body({}, std::vector<Value>{tool("a"), Value{{"type", "function"}}}, "m")["tools"]),
            R"([{"description":"","input_schema":{"type":"object"},"name":"a"}])");

  // Has to exist before the build below, whose warning it is there to catch.
  log::Capture capture;
  // The arguments break off after {"secret": and so cannot be parsed. The call must survive with
  // an empty input object, because a later tool result refers to its id.
  const Value body = build_anthropic_messages_body(
      messages(R"([{"role":"assistant","tool_calls":[{"id":"c","function":{"name":"f","arguments":"{\"secret\":"}}]}])"), {}, "m");
  EXPECT_EQ(json::write_compact(body["messages"]), R"([{"content":[{"id":"c","input":{},"name":"f","type":"tool_use"}],"role":"assistant"}])");
  // Stops the test here when the count is wrong, since the lines below index element 0.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, log::Level::warn);
  EXPECT_TRUE(capture.messages()[0].starts_with("[Agent LLM] Failed to parse tool arguments for Claude: ")) << capture.messages()[0];
  // Tool arguments can hold private text, so the warning may say why parsing failed but must not
  // quote them.
  EXPECT_EQ(capture.messages()[0].find("secret"), std::string::npos);
}

// Compares only the contents array; system text and generation settings have their own test below.
TEST(GeminiBody, PartsFunctionResponsesAndSignatures) {
  struct Case {
    const char* name;
    const char* conversation;
    const char* contents;
  };
  // A message whose parts are all dropped still sends one empty text. Names are cut out of call
  // ids: gemini:read_file:0 gives read_file and gemini_list_files_2 gives list_files, while
  // gemini_x and call_9 give "unknown". Result text that parses to an object becomes the response
  // itself; anything else goes under "result", so "42" turns into the number 42. Image numbers
  // skip dropped images: png is 1, gif is 2 and the untyped one, taken as jpeg, is 3. Each $ref
  // must match a displayName.
  const Case cases[] = {
      {"a plain user string", R"([{"role":"user","content":"hi"}])", R"([{"parts":[{"text":"hi"}],"role":"user"}])"},
      {"network images are dropped", R"([{"role":"user","content":[{"type":"image_url","image_url":{"url":"https://x/a.png"}}]},{"role":"user","content":[{"type":"x","text":""},{"type":"x","text":"k"},{"type":"text"},{"type":"image_url","image_url":{"url":"a;base64,QQ"}}]},{"role":"user","content":7}])",
       R"([{"parts":[{"text":""}],"role":"user"},{"parts":[{"text":"k"},{"text":""},{"inlineData":{"data":"QQ","mimeType":"image/jpeg"}}],"role":"user"},{"parts":[{"text":"7"}],"role":"user"}])"},
      {"function names from call ids", R"([{"role":"tool","tool_call_id":"gemini:read_file:0","content":"{\"ok\":true}"},{"role":"tool","tool_call_id":"gemini_list_files_2","content":"plain words"},
         {"role":"tool","tool_call_id":"call_9","content":"42"},{"role":"tool","tool_call_id":"gemini_x","content":[{"type":"text","text":"a"},{"type":"text","text":"b"}]},{"role":"tool"},{"role":"tool","content":{"k":1}}])",
       R"([{"parts":[{"functionResponse":{"name":"read_file","response":{"ok":true}}}],"role":"user"},{"parts":[{"functionResponse":{"name":"list_files","response":{"result":"plain words"}}}],"role":"user"},)"
       R"({"parts":[{"functionResponse":{"name":"unknown","response":{"result":42}}}],"role":"user"},{"parts":[{"functionResponse":{"name":"unknown","response":{"result":"a\nb"}}}],"role":"user"},)"
       R"({"parts":[{"functionResponse":{"name":"unknown","response":{"result":""}}}],"role":"user"},{"parts":[{"functionResponse":{"name":"unknown","response":{"result":{"k":1}}}}],"role":"user"}])"},
      {"result images numbered with their extension", R"([{"role":"tool","tool_name":"shot","provider_metadata":{"gemini":{"id":"g1"}},"content":[{"type":"image_url","image_url":{"url":"data:image/png;base64,QQ"}},{"type":"image_url","image_url":{"url":"https://x"}},{"type":"image_url","image_url":{"url":"data:image/gif;base64,Rw"}},{"type":"image_url","image_url":{"url":"QQ;base64,SS"}}]}])",
       R"([{"parts":[{"functionResponse":{"id":"g1","name":"shot","parts":[{"inlineData":{"data":"QQ","displayName":"tool-image-1.png","mimeType":"image/png"}},)"
       R"({"inlineData":{"data":"Rw","displayName":"tool-image-2.gif","mimeType":"image/gif"}},{"inlineData":{"data":"SS","displayName":"tool-image-3.jpg","mimeType":"image/jpeg"}}],)"
       R"("response":{"attachments":[{"$ref":"tool-image-1.png"},{"$ref":"tool-image-2.gif"},{"$ref":"tool-image-3.jpg"}],"result":""}}}],"role":"user"}])"},
      {"unsigned calls get the placeholder; empty answers are left out", R"([{"role":"assistant","content":""},{"role":"assistant","tool_calls":[{"function":{"name":"a","arguments":"[1]"}},{"function":{}}]}])",
       R"([{"parts":[{"functionCall":{"args":[1],"name":"a"},"thoughtSignature":"skip_thought_signature_validator"},{"functionCall":{"args":{},"name":""},"thoughtSignature":"skip_thought_signature_validator"}],"role":"model"}])"},
  };
  for (const auto& c : cases) {
    const Value body = build_gemini_body(messages(c.conversation), {}, "gemini-2.0-flash");
    EXPECT_EQ(json::write_compact(body["contents"]), c.contents) << c.name;
    // As with the other formats, no tools means no key.
    EXPECT_FALSE(body.contains("tools")) << c.name;
  }
}

TEST(GeminiBody, SystemTextGenerationConfigAndArguments) {
  // The last system text wins, and the array [1] does not displace "B". This model also brings a
  // limit of 32768, temperature 1.0 and a low thinking level.
  const Value body = build_gemini_body(
      messages(R"([{"role":"system","content":"A"},{"role":"system","content":"B"},{"role":"system","content":[1]}])"), {}, "gemini-3-pro-preview");
  EXPECT_EQ(json::write_compact(body),
            R"({"contents":[],"generationConfig":{"maxOutputTokens":32768,"temperature":1.0,"thinkingConfig":{"includeThoughts":false,"thinkingLevel":"LOW"}},"systemInstruction":{"parts":[{"text":"B"}]}})");
  // Without any system message the instruction is still sent, with an empty text, where the
  // Anthropic body has an empty list.
  EXPECT_EQ(json::write_compact(build_gemini_body({}, {}, "m")["systemInstruction"]), R"({"parts":[{"text":""}]})");

  log::Capture capture;
  // Two faults in one call: "nope" is not JSON, so the arguments become {}, and the signature is
  // the number 5, not a string, so the placeholder takes its place.
  const Value with_bad_arguments = build_gemini_body(
      messages(R"([{"role":"assistant","tool_calls":[{"function":{"name":"f","arguments":"nope"},"provider_metadata":{"gemini":{"thoughtSignature":5}}}]}])"), {}, "m");
  EXPECT_EQ(json::write_compact(with_bad_arguments["contents"]),
            R"([{"parts":[{"functionCall":{"args":{},"name":"f"},"thoughtSignature":"skip_thought_signature_validator"}],"role":"model"}])");
  // One bad call logs once; the bad signature adds no warning of its own.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_TRUE(capture.messages()[0].starts_with("[Agent LLM] Failed to parse tool arguments for Gemini: "));
}

TEST(ContentText, OfEveryContentKind) {
  // A null pointer means there is no content at all and gives no text, unlike a JSON null, which
  // gives the word "null" below.
  EXPECT_EQ(content_text(nullptr), std::nullopt);
  struct Case {
    const char* content;
    const char* text;
  };
  // Parts count by having a string under "text", whatever their type: "a" and "b" are joined by a
  // line break, and the image part and the number 5 are skipped. Spaces are kept. An object
  // becomes compact JSON with its non-ASCII characters unescaped.
  const Case cases[] = {{R"("as is ")", "as is "},
                        {R"([{"type":"text","text":"a"},{"type":"image_url"},{"type":"other","text":"b"},{"text":5}])", "a\nb"},
                        {"[]", ""},
                        {"null", "null"},
                        {R"({"k":[1,"中"]})", R"({"k":[1,"中"]})"}};
  for (const auto& c : cases) {
    // Held in a variable because content_text takes a pointer, so the value must outlive the call.
    const Value content = parse(c.content);
    EXPECT_EQ(content_text(&content), std::string(c.text)) << c.content;
  }
}

}  // namespace
}  // namespace orvane::agent
