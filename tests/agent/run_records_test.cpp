// The run record written compactly and read back strictly: round trips,
// omission rules, and one table of reader cases per record with the exact
// error texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "agent/parameter_schema.h"
#include "agent_records/run_records_json.h"
#include "agent_records/run_store.h"
#include "config/ai/provider_records_json.h"

namespace orvane::agent {
namespace {

using json::Value;

// Sets all twelve members and puts at least one entry in every list, so that a member lost in
// writing or reading breaks the round trip.
AgentRunDetail full_record() {
  AgentRunDetail d;
  d.run_id = "run_1700000000000_0000abcd";
  d.created_at = "2026-12-18T13:00:00.125+00:00";
  d.model = "gpt-4o";
  d.provider = "openai";
  d.iterations = 2;
  // Positional, in the order the members are written: credits is the fourth value, 0.25, ahead of
  // one tool call, 30 ms, two model calls and no retries.
  d.usage = {100, 20, 5, 0.25, 1, 30, 2, 0};
  // The three messages differ in what is absent: the user message has no iteration, the assistant
  // message no text, and only the tool message names the call it answers. The non-ASCII text must
  // survive the trip too.
  NormalizedMessage user{"user", std::nullopt, "看一下", {"/cfg/screenshots/a.jpg"}, {}, std::nullopt, std::nullopt};
  NormalizedMessage assistant{"assistant", 1, std::nullopt, {}, {{"c1", "read_file", R"({"path":"a"})"}},
                              std::nullopt, std::nullopt};
  NormalizedMessage tool{"tool", 1, "ok", {}, {}, "c1", "read_file"};
  d.messages = {user, assistant, tool};
  // Here 12 is the tool count. The route is a free JSON value, not a typed preference.
  d.config_snapshot = AgentRunConfigTrace{"openai",  "gpt-4o",   "https://api.openai.com/v1", "flex",
                                          Value{{"mode", "only"}}, "VoiceAssistant", true, {12},
                                          {"/cfg/screenshots/a.jpg"}, "auto", "auto_system"};
  // The request body is built with model first and input second, which lets the order test below
  // see the keys come out sorted.
  d.llm_calls = {{"agent_loop", 1, 1, "openai", "gpt-4o", "https://api.openai.com/v1/responses",
                  Value{{"model", "gpt-4o"}, {"input", Value::array()}}, 200, 850, Value{{"id", "resp_1"}},
                  std::nullopt, std::nullopt, "auto", "auto_system"}};
  // The first execution leaves output mode and extra unset and the second sets both, so the absent
  // and the present form are each written once.
  d.tool_executions = {{1, "c1", "read_file", Value{{"path", "a"}}, "ok", "read a", "ok", "ok", false, 30,
                        std::nullopt, std::nullopt, std::nullopt, {}},
                       {2, "c2", "respond", Value{{"mode", "reply_bundle"}}, "validated", "respond", "hi", "hi",
                        false, 0, std::nullopt, RespondOutputMode::reply_bundle,
                        Value{{"delivery_status", "preparing"}}, {}}};
  // The first event has neither summary nor metadata, the second has both.
  d.runtime_events = {{"iteration_start", 1, std::nullopt, std::nullopt},
                      {"final_delivery", 2, "done", Value{{"mode", "paste_at_cursor"}}}};
  d.codex_events = {{"turn/start", "client_request", 12, Value{{"threadId", "t"}}, Value::object(), std::nullopt}};
  return d;
}

TEST(RunRecords, FullRecordRoundTripsAndKeepsItsKeyOrder) {
  const AgentRunDetail record = full_record();
  const std::string text = json::write_compact(record);
  // Reading back must give an equal record, which also shows that nothing omitted in writing was
  // needed.
  EXPECT_EQ(parse_agent_run_detail(text), record);
  // Declared order at the top level, sorted keys inside free JSON values.
  for (const char* ordered : {R"({"run_id":"run_1700000000000_0000abcd","created_at":)",
                              R"("iterations":2,"usage":{"input_tokens":100,"output_tokens":20,"cache_read_tokens":5,"credits":0.25,)",
                              R"("request_body":{"input":[],"model":"gpt-4o"},"status":200,)",
                              R"("output_mode":"reply_bundle","extra":{"delivery_status":"preparing"},"screenshot_paths":[]})",
                              R"({"event":"iteration_start","iteration":1})",
                              R"("tool_count":12,"context_image_paths":["/cfg/screenshots/a.jpg"],"proxy_mode":"auto")",
                              R"("codex_events":[{"method":"turn/start","direction":"client_request","duration_ms":12,"params":{"threadId":"t"},"result":{}}]})"}) {
    // Each fragment spans neighbouring members, so it pins their order and also what is left out
    // between them. The iteration_start event closes right after its iteration, so its absent
    // members are not written as null. An empty screenshot_paths, by contrast, is written as [].
    EXPECT_NE(text.find(ordered), std::string::npos) << ordered;
  }
}

TEST(RunRecords, MinimalRecordOmitsWhatIsAbsentOrEmpty) {
  AgentRunDetail minimal;
  minimal.run_id = "run_1";
  minimal.created_at = "2026-01-01T00:00:00+00:00";
  minimal.model = "m";
  minimal.provider = "p";
  // Only the role is set; the other six members keep their defaults and must not show up in the
  // text.
  minimal.messages = {{.role = "user"}};
  const std::string text = json::write_compact(minimal);
  // Usage counters are written even when zero; only the absent credits are left out. The config
  // snapshot and the four empty trace lists disappear.
  EXPECT_EQ(text,
            R"({"run_id":"run_1","created_at":"2026-01-01T00:00:00+00:00","model":"m","provider":"p","iterations":0,)"
            R"("usage":{"input_tokens":0,"output_tokens":0,"cache_read_tokens":0,"tool_calls":0,"tool_duration_ms":0,"llm_calls":0,"retries":0},)"
            R"("messages":[{"role":"user"}]})");
  EXPECT_EQ(parse_agent_run_detail(text), minimal);
  // The same record in positional form. An array cannot skip a middle member, so absent values
  // stand as null and empty lists as []. The five trailing members may be left off.
  const std::string seven =
      R"(["run_1","2026-01-01T00:00:00+00:00","m","p",0,[0,0,0,null,0,0,0,0],[["user",null,null,[],[],null,null]]])";
  EXPECT_EQ(parse_agent_run_detail(seven), minimal);
}

// One input for a reader and the outcome it must have. The name appears in the failure message.
struct ReadCase {
  const char* name;
  std::string text;
  std::string error;  // empty: reads
};

// The record type cannot be deduced from the arguments, so each call names it.
template <class T>
void expect_reads(const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    const auto read = json::read_text<T>(c.text);
    if (c.error.empty()) {
      // error() is asked for only when reading failed, because a successful result holds no error.
      EXPECT_TRUE(read.has_value()) << c.name << ": " << (read ? "" : read.error());
    } else {
      // A text that was expected to fail but reads is compared as the word "read", so the case
      // fails with a clear message instead of touching an error that is not there.
      EXPECT_EQ(read ? std::string("read") : read.error(), c.error) << c.name;
    }
  }
}

// All counters differ and credits is left out. The text is 120 characters long, and the columns
// expected below depend on that length.
const std::string kUsage = R"({"input_tokens":1,"output_tokens":2,"cache_read_tokens":3,"tool_calls":4,"tool_duration_ms":5,"llm_calls":6,"retries":7})";
// Puts 62 characters in front of the given members, so an error column is 62 plus the offset
// within them: "iterations":4294967296 is 23 characters long and fails at column 85. The members
// must come without a leading comma or a closing brace.
std::string record_with(const std::string& members) {
  return R"({"run_id":"run_1","created_at":"t","model":"m","provider":"p",)" + members + "}";
}

TEST(RunRecordReaders, AgentRunDetail) {
  // Members after messages may be missing, but a list given as null is refused. Missing members
  // are reported in declared order at the closing brace, so a text with only created_at names
  // run_id. A duplicate is caught at its second key, before that value is read. 4294967296 is one
  // more than a u32 can hold, and 3.0 is refused although it is whole.
  expect_reads<AgentRunDetail>({
      {"seven members", record_with(R"("iterations":1,"usage":)" + kUsage + R"(,"messages":[])"), ""},
      {"missing messages", record_with(R"("iterations":1,"usage":)" + kUsage),
       "missing field `messages` at line 1 column 206"},
      {"missing run_id before messages", R"({"created_at":"t"})", "missing field `run_id` at line 1 column 18"},
      {"usage null", record_with(R"("iterations":1,"usage":null,"messages":[])"),
       "invalid type: null, expected struct SessionUsage at line 1 column 89"},
      {"llm_calls null", record_with(R"("iterations":1,"usage":)" + kUsage + R"(,"messages":[],"llm_calls":null)"),
       "invalid type: null, expected a sequence at line 1 column 236"},
      {"iterations too large", record_with(R"("iterations":4294967296)"),
       "invalid value: integer `4294967296`, expected u32 at line 1 column 85"},
      {"iterations negative", record_with(R"("iterations":-1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 77"},
      {"iterations with a fraction", record_with(R"("iterations":3.0)"),
       "invalid type: floating point `3.0`, expected u32 at line 1 column 78"},
      {"config_snapshot twice", record_with(R"("config_snapshot":null,"config_snapshot":1)"),
       "duplicate field `config_snapshot` at line 1 column 102"},
      {"created_at a number", R"({"run_id":"run_1","created_at":5})", "invalid type: integer `5`, expected a string at line 1 column 32"},
      {"trailing characters", record_with(R"("iterations":1,"usage":)" + kUsage + R"(,"messages":[])") + " x",
       "trailing characters at line 1 column 222"},
      {"six positions", R"(["r","t","m","p",0,[0,0,0,null,0,0,0,0]])",
       "invalid length 6, expected struct AgentRunDetail with 12 elements at line 1 column 40"},
  });
}

TEST(RunRecordReaders, SessionUsage) {
  // The length in an error is not simply the number of elements. With [1,2,3] the absent credits
  // at index 3 is tolerated, and reading fails at index 4, the tool calls, hence length 4. With
  // seven elements it is index 7, retries, that is absent.
  expect_reads<SessionUsage>({
      {"no credits", kUsage, ""},
      {"empty object", "{}", "missing field `input_tokens` at line 1 column 2"},
      {"credits a string", R"({"credits":"1"})", "invalid type: string \"1\", expected f64 at line 1 column 14"},
      {"tool_calls too large", R"({"tool_calls":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 24"},
      {"three elements fail at position four", "[1,2,3]",
       "invalid length 4, expected struct SessionUsage with 8 elements at line 1 column 7"},
      {"seven elements", "[1,2,3,null,4,5,6]",
       "invalid length 7, expected struct SessionUsage with 8 elements at line 1 column 18"},
      {"eight with credits null", "[1,2,3,null,4,5,6,7]", ""},
  });
  // An integer is accepted where a floating-point number is expected and reads as 12.0.
  EXPECT_EQ(json::read_text<SessionUsage>(R"([1,2,3,12,4,5,6,7])")->credits, 12.0);
}

TEST(RunRecordReaders, NormalizedMessageAndToolCallSummary) {
  // Only the role is required in the object form. In the array form four elements report length 5,
  // because the tool calls at index 4 may be absent but the call id at index 5 may not. An error
  // inside a nested tool call points at that call's own closing brace, column 47.
  expect_reads<NormalizedMessage>({
      {"role only", R"({"role":"user"})", ""},
      {"no role", R"({"text":"x","images":[]})", "missing field `role` at line 1 column 24"},
      {"iteration too large", R"({"role":"a","iteration":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 34"},
      {"images null", R"({"role":"a","images":null})", "invalid type: null, expected a sequence at line 1 column 25"},
      {"tool call without arguments", R"({"role":"a","tool_calls":[{"id":"1","name":"n"}]})",
       "missing field `arguments_json` at line 1 column 47"},
      {"four positions", R"(["a",null,null,[]])",
       "invalid length 5, expected struct NormalizedMessage with 7 elements at line 1 column 18"},
      {"seven positions", R"(["a",null,null,[],[],null,null])", ""},
  });
}

TEST(RunRecordReaders, AgentRunConfigTrace) {
  // Ends with a comma, so each case goes straight on with its next member. It is 103 characters
  // long; with the opening brace, "tool_count":-1 ends at column 119.
  const std::string base =
      R"("provider":"p","model":"m","base_endpoint_redacted":"u","event_profile":"x","wrap_visual_context":true,)";
  // The route takes any JSON value, plain text included. The context image list is required here
  // even when empty, unlike the trace lists of the run record.
  expect_reads<AgentRunConfigTrace>({
      {"without optional members", "{" + base + R"("tool_count":1,"context_image_paths":[],"proxy_mode":"none","http_route":"direct"})", ""},
      {"route as text", "{" + base + R"("openrouter_route":"x","tool_count":1,"context_image_paths":[],"proxy_mode":"a","http_route":"b"})", ""},
      {"tool_count negative", "{" + base + R"("tool_count":-1})",
       "invalid value: integer `-1`, expected usize at line 1 column 119"},
      {"tool_count with a fraction", "{" + base + R"("tool_count":3.5})",
       "invalid type: floating point `3.5`, expected usize at line 1 column 120"},
      {"no context image paths", "{" + base + R"("tool_count":1,"proxy_mode":"a","http_route":"b"})",
       "missing field `context_image_paths` at line 1 column 153"},
      {"ten positions", R"(["p","m","u",null,null,"x",true,1,[],"none"])",
       "invalid length 10, expected struct AgentRunConfigTrace with 11 elements at line 1 column 44"},
  });
}

TEST(RunRecordReaders, LlmCallTrace) {
  // Eight of the nine required keys. The ninth, request_body, is added case by case, so that its
  // absence can be tested as well.
  const std::string required =
      R"("phase":"agent_loop","attempt":1,"provider":"p","model":"m","url_redacted":"u","duration_ms":5,"proxy_mode":"auto","http_route":"auto_direct")";
  // A request body of null counts as present, while leaving the key out is an error. 65536 is one
  // above the u16 range. The repeated error key is reported before any missing member, because
  // that check comes only at the closing brace.
  expect_reads<LlmCallTrace>({
      {"nine required keys", "{" + required + R"(,"request_body":null})", ""},
      {"no request body", "{" + required + "}", "missing field `request_body` at line 1 column 143"},
      {"status too large", R"({"status":65536})", "invalid value: integer `65536`, expected u16 at line 1 column 15"},
      {"error twice", R"({"error":null,"error":"x"})", "duplicate field `error` at line 1 column 21"},
      {"thirteen positions", R"(["a",null,1,"p","m","u",null,null,5,null,null,null,"auto"])",
       "invalid length 13, expected struct LlmCallTrace with 14 elements at line 1 column 58"},
  });
  // Null means different things for the two bodies: the required one keeps it as a JSON null, the
  // optional one reads it as absent.
  const auto read = json::read_text<LlmCallTrace>("{" + required + R"(,"request_body":null,"response_body":null})");
  // Guards the dereferences below.
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->request_body.is_null());
  EXPECT_FALSE(read->response_body.has_value());
}

TEST(RunRecordReaders, ToolExecutionTrace) {
  // The ten required keys, with null as valid arguments. The case that uses them alone shows that
  // iteration, output mode and the rest may be absent.
  const std::string required =
      R"("call_id":"c","tool_name":"t","arguments":null,"status":"ok","title":"x","output":"","preview":"","truncated":false,"duration_ms":0,"screenshot_paths":[])";
  // A mode reads from its name or from an object with that name as the only key and null as the
  // value. Names are case-sensitive, so "Notify" is unknown. A number is no form of a mode and
  // gives "expected value" instead of a type error.
  expect_reads<ToolExecutionTrace>({
      {"ten required keys", "{" + required + "}", ""},
      {"mode as a one-member object", "{" + required + R"(,"output_mode":{"reply_bundle":null}})", ""},
      {"mode with a capital", R"({"output_mode":"Notify"})",
       "unknown variant `Notify`, expected one of `paste_at_cursor`, `reply_bundle`, `notify`, `notify_warning`, "
       "`notify_error` at line 1 column 23"},
      {"mode a number", R"({"output_mode":3})", "expected value at line 1 column 16"},
      {"no screenshot paths", R"({"call_id":"c"})", "missing field `tool_name` at line 1 column 15"},
      {"null screenshot paths", R"({"screenshot_paths":null})",
       "invalid type: null, expected a sequence at line 1 column 24"},
      {"thirteen positions", R"([null,"c","t",null,"ok","x","","",false,0,null,null,null])",
       "invalid length 13, expected struct ToolExecutionTrace with 14 elements at line 1 column 57"},
  });
}

TEST(RunRecordReaders, RuntimeAndCodexEvents) {
  // Only event is required in the object form. The first metadata is null and still counts as
  // given, so the second one is a duplicate.
  expect_reads<AgentRuntimeTraceEvent>({
      {"event only", R"({"event":"iteration_start"})", ""},
      {"empty", "{}", "missing field `event` at line 1 column 2"},
      {"metadata twice", R"({"event":"e","metadata":null,"metadata":[]})", "duplicate field `metadata` at line 1 column 39"},
      {"three positions", R"(["e",null,null])",
       "invalid length 3, expected struct AgentRuntimeTraceEvent with 4 elements at line 1 column 15"},
  });
  // The record has six members. After the sixth the reader expects the closing bracket, so a
  // seventh element is reported as trailing characters at its first letter, column 30, and not as
  // a wrong length.
  expect_reads<LocalCodexTraceEvent>({
      {"method only", R"({"method":"initialize"})", "missing field `direction` at line 1 column 23"},
      {"duration negative", R"({"duration_ms":-5})", "invalid value: integer `-5`, expected u64 at line 1 column 17"},
      {"seven positions", R"(["m","d",null,null,null,null,null])", "trailing characters at line 1 column 30"},
      {"six positions", R"(["m","turn/start",null,null,null,null])", ""},
  });
}

TEST(ToolSchemaAndRoutes, WrittenForms) {
  // A schema holds its item schema through a shared pointer, since a type cannot contain itself by
  // value.
  auto items = std::make_shared<ParameterSchema>(ParameterSchema{.type = "string"});
  const ParameterSchema array{.type = "array", .items = items};
  // The keys come out sorted, with items before type, although type is set first.
  EXPECT_EQ(json::write_compact(serialize_json_schema(array)), R"({"items":{"type":"string"},"type":"array"})");
  ParameterSchema object{.type = "object"};
  // Makes properties present but empty. That differs from leaving it unset: it is written as {},
  // and the empty required list as [], where the array schema above has neither key.
  object.properties.emplace();
  object.required = std::vector<std::string>{};
  EXPECT_EQ(json::write_compact(serialize_json_schema(object)), R"({"properties":{},"required":[],"type":"object"})");
  ParameterSchema mode{.type = "string",
                       .description = "How to deliver",
                       .enum_values = std::vector<std::string>{"paste_at_cursor", "notify"},
                       .default_value = Value("notify")};
  // Extends the object checked just before, so the next expectation differs only by this property.
  // Its default is a JSON value and can be of any type.
  object.properties->emplace("mode", mode);
  EXPECT_EQ(json::write_compact(serialize_json_schema(object)),
            R"({"properties":{"mode":{"default":"notify","description":"How to deliver","enum":["paste_at_cursor","notify"],"type":"string"}},"required":[],"type":"object"})");

  const config::OpenRouterRoutePreference only_mode{"only", std::nullopt};
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(json::write_value(only_mode), (Value{{"mode", "only"}}));
  EXPECT_EQ(json::write_compact(only_mode), R"({"mode":"only"})");
  // With both members absent the object is empty and stays on one line, even in the indented form.
  EXPECT_EQ(json::write_pretty(config::OpenRouterRoutePreference{}), "{}");
  EXPECT_EQ(json::write_pretty(config::OpenRouterRoutePreference{"prefer", "openai"}),
            "{\n  \"mode\": \"prefer\",\n  \"provider_tag\": \"openai\"\n}");
  // Here a short array is fine: absent positions become absent members, so ["only"] has no
  // provider tag and [] equals a default preference. The run record is stricter about its leading
  // seven.
  EXPECT_EQ(json::read_text<config::OpenRouterRoutePreference>(R"(["only"])"), only_mode);
  EXPECT_EQ(json::read_text<config::OpenRouterRoutePreference>("[]"), config::OpenRouterRoutePreference{});
}

}  // namespace
}  // namespace orvane::agent
