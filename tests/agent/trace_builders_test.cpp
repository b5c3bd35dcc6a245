// Run-record entries built from tool calls, reply bundles, runtime events,
// the settings snapshot and the conversation.
#include <gtest/gtest.h>

#include "agent_records/run_records_json.h"
#include "agent/run_trace.h"
#include "agent/trace_builders.h"
#include "net/http_client_set.h"

namespace orvane::agent {
namespace {

using json::Value;

const ToolCall kCall{"call_1", "read_file", Value{{"path", "/home/u/a.txt"}, {"api_key", "k"}}, std::nullopt};

TEST(ToolExecutionTraces, ErrorRespondAndResultEntries) {
  const auto error = tool_error_execution_trace(3, kCall, "failed with Bearer tok");
  EXPECT_EQ(json::write_compact(error),
            R"({"iteration":3,"call_id":"call_1","tool_name":"read_file","arguments":{"api_key":"***REDACTED***","path":"[absolute path omitted]"},)"
            R"("status":"error","title":"read_file","output":"","preview":"","truncated":false,"duration_ms":0,"error":"failed with Bearer ***REDACTED***","screenshot_paths":[]})");

  const ToolCall respond{"call_2", "respond", Value{{"mode", "reply_bundle"}}, std::nullopt};
  const auto bundle = respond_execution_trace(std::nullopt, respond, RespondOutputMode::reply_bundle, "see sk-1");
  EXPECT_EQ(json::write_compact(bundle),
            R"({"call_id":"call_2","tool_name":"respond","arguments":{"mode":"reply_bundle"},"status":"validated","title":"respond",)"
            R"("output":"see ***REDACTED***","preview":"see ***REDACTED***","truncated":false,"duration_ms":0,"output_mode":"reply_bundle",)"
            R"("extra":{"delivery_status":"preparing"},"screenshot_paths":[]})");
  const auto paste = respond_execution_trace(1, respond, RespondOutputMode::paste_at_cursor, "hi");
  EXPECT_EQ(paste.status, "ok");
  EXPECT_EQ(paste.output_mode, RespondOutputMode::paste_at_cursor);
  EXPECT_FALSE(paste.extra.has_value());
}

TEST(ToolExecutionTraces, ResultsByTool) {
  ToolResult shot{"screenshot", "saved", "saved", Value{{"screenshot_path", "/cfg/screenshots/1.jpg"},
                                                        {"screenshot_paths", Value::array({"/cfg/a.jpg", 3, "/cfg/a.jpg"})},
                                                        {"images", Value::array({{{"screenshot_path", "/cfg/b.jpg"}, {"image_base64", "AAAA"}}})}},
                  true, 120};
  const auto taken = tool_execution_trace_from_result(2, {"c", "screenshot", Value::object(), std::nullopt}, shot);
  EXPECT_EQ(taken.status, "ok");
  EXPECT_EQ(taken.title, "screenshot");
  EXPECT_EQ(taken.duration_ms, 120u);
  EXPECT_TRUE(taken.truncated);
  // Paths as the tool gave them, repeats kept; the details themselves are redacted.
  EXPECT_EQ(taken.screenshot_paths,
            (std::vector<std::string>{"/cfg/screenshots/1.jpg", "/cfg/a.jpg", "/cfg/a.jpg", "/cfg/b.jpg"}));
  EXPECT_EQ((*taken.extra)["screenshot_path"], "[absolute path omitted]");
  EXPECT_EQ((*taken.extra)["images"][0]["image_base64"], "***REDACTED***");

  const ToolResult inspected{"inspect", "png 10x10", "png", Value{{"images", Value::array({1, 2})}}, false, 5};
  EXPECT_EQ(tool_execution_trace_from_result(1, {"c", "inspect_knowledge_asset", Value::object(), std::nullopt}, inspected).extra,
            (Value{{"binary_payload", "omitted"}, {"image_count", 2}}));
  EXPECT_EQ(tool_execution_trace_from_result(1, {"c", "inspect_knowledge_asset", Value::object(), std::nullopt},
                                             ToolResult{.title = "i", .output = "o", .preview = "p"})
                .extra,
            (Value{{"binary_payload", "omitted"}, {"image_count", 0}}));

  const std::string note = R"({"markdown":"# secret body","attachments":[{},{}],"location":"faq.md"})";
  const auto read = tool_execution_trace_from_result(1, {"c", "read_knowledge_note", Value::object(), std::nullopt},
                                                     ToolResult{.title = "note", .output = note, .preview = "preview", .data = Value{{"attachment_count", 2}}});
  EXPECT_EQ(read.output, "[knowledge FAQ loaded: 2 attachment(s); location=faq.md]");
  EXPECT_EQ(read.preview, read.output);
  EXPECT_EQ(read.extra, (Value{{"attachment_count", 2}}));
  const auto plain = tool_execution_trace_from_result(1, {"c", "read_knowledge_note", Value::object(), std::nullopt},
                                                      ToolResult{.title = "note", .output = "plain", .preview = "p", .data = Value{{"attachment_count", -1}}});
  EXPECT_EQ(plain.output, "[knowledge FAQ loaded]");
  EXPECT_EQ(plain.extra, (Value{{"attachment_count", 0}}));
  EXPECT_FALSE(tool_execution_trace_from_result(1, {"c", "read_knowledge_note", Value::object(), std::nullopt}, ToolResult{.title = "n", .output = "x", .preview = "p"})
                   .extra.has_value());
}

TEST(RuntimeTraceEvents, BuildersRedactMessageAndMetadataButNotTheName) {
  std::vector<AgentRuntimeTraceEvent> events;
  push_runtime_trace_event(events, "compaction_completed");
  push_runtime_trace_event(events, "iteration_start", 3);
  push_runtime_trace_event(events, "direct_text_response Bearer x", 4, "token Bearer abc", Value{{"password", "p"}});
  events.push_back(reply_bundle_validated_trace(5, 2, true));
  EXPECT_EQ(json::write_compact(events),
            R"([{"event":"compaction_completed"},{"event":"iteration_start","iteration":3},)"
            R"({"event":"direct_text_response Bearer x","iteration":4,"message":"token Bearer ***REDACTED***","metadata":{"password":"***REDACTED***"}},)"
            R"({"event":"reply_bundle_validated","iteration":5,"message":"preparing_delivery","metadata":{"attachment_count":2,"status":"preparing","text_ready":true}}])");
}

TEST(RunConfigSnapshot, RedactsAndNamesTheRoute) {
  net::HttpClientSets clients;
  AgentRunTraceSettings settings{"openrouter", "x/model", "https://openrouter.ai/api/v1?key=secret", std::nullopt,
                                 config::OpenRouterRoutePreference{"only", "sk-tag"}, AgentProfile::total_recall_learning,
                                 true};
  const auto snapshot = agent_run_config_trace(settings, 7, {"/cfg/a.jpg"}, clients);
  EXPECT_EQ(json::write_compact(snapshot),
            std::string(R"({"provider":"openrouter","model":"x/model","base_endpoint_redacted":"https://openrouter.ai/api/v1?key=***REDACTED***",)"
                        R"("openrouter_route":{"mode":"only","provider_tag":"***REDACTED***"},"event_profile":"RadorAdezedUdodadiz",)"
                        R"("wrap_visual_context":true,"tool_count":7,"context_image_paths":["/cfg/a.jpg"],"proxy_mode":"auto","http_route":")") +
                clients.http_route_for_provider("openrouter") + R"("})");
  ASSERT_TRUE(clients.apply_proxy_settings(config::NetworkSettings{"none", std::nullopt}));
  const auto direct = agent_run_config_trace({"openai", "gpt-4o", "https://api.openai.com/v1"}, 0, {}, clients);
  EXPECT_EQ(direct.proxy_mode, "none");
  EXPECT_EQ(direct.http_route, "direct");
  EXPECT_EQ(direct.event_profile, "VoiceAssistant");
  EXPECT_FALSE(direct.openrouter_route.has_value());
}

TEST(NormalizedMessages, StepsImagesAndKnowledgeResults) {
  const Value image = {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,AAAA"}}}};
  const std::vector<Value> conversation = {
      {{"role", "system"}, {"content", "prompt"}},
      {{"role", "tool"}, {"tool_call_id", "early"}, {"name", "list_files"}, {"content", "x"}},
      {{"role", "user"}, {"content", Value::array({{{"type", "text"}, {"text", "a"}}, image, {{"type", "text"}, {"text", "b"}}})}},
      {{"role", "assistant"},
       {"content", nullptr},
       {"tool_calls", Value::array({{{"id", "c1"}, {"function", {{"name", "read_file"}, {"arguments", "{bad"}}}},
                                    {{"id", 5}, {"function", {{"name", "x"}, {"arguments", Value{{"a", 1}}}}}}})}},
      {{"role", "tool"}, {"tool_call_id", "c1"}, {"tool_name", "read_knowledge_note"},
       {"content", Value::array({{{"type", "text"}, {"text", R"({"markdown":"body","attachments":[]})"}}})}},
      {{"role", "tool"}, {"tool_call_id", "c2"}, {"tool_name", "inspect_knowledge_asset"}, {"content", Value::array({image})}},
      {{"role", "user"}, {"content", Value::array({image, {{"type", "image_ref"}, {"screenshot_path", "/cfg/r.jpg"}}})}},
      {{"role", "assistant"}, {"content", "done"}},
      {{"content", ""}},
  };
  const std::vector<std::string> paths = {"/cfg/1.jpg"};
  const auto normalized = normalize_messages_for_trace(conversation, paths);
  EXPECT_EQ(json::write_compact(normalized),
            R"([{"role":"tool","iteration":1,"text":"x","tool_call_id":"early","tool_name":"list_files"},)"
            R"({"role":"user","text":"a\nb","images":["/cfg/1.jpg"]},)"
            R"({"role":"assistant","iteration":1,"tool_calls":[{"id":"c1","name":"read_file","arguments_json":"{bad"},{"id":"","name":"x","arguments_json":"{\"arguments\":{\"a\":1},\"name\":\"x\"}"}]},)"
            R"({"role":"tool","iteration":1,"text":"[knowledge FAQ loaded: 0 attachment(s); location=knowledge note]","tool_call_id":"c1","tool_name":"read_knowledge_note"},)"
            R"({"role":"tool","iteration":1,"text":"[knowledge image inspected; binary omitted]","tool_call_id":"c2","tool_name":"inspect_knowledge_asset"},)"
            R"({"role":"user","images":["/cfg/r.jpg"]},)"
            R"({"role":"assistant","iteration":2,"text":"done"},)"
            R"({"role":""}])");
}

}  // namespace
}  // namespace orvane::agent
