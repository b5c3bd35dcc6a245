#pragma once
// The conversation the request-body goldens and the real-peer test share:
// a system prompt, a user instruction with two screenshots, an assistant
// turn with text and two tool calls (the first with Responses replay items
// and a Gemini signature), both results (the second with an image and the
// finish nudge), and two tool declarations.
#include <vector>

#include "agent/wire/tool_schema.h"
#include "json/read_write.h"

namespace orvane::agent::wire_test {

inline std::vector<json::Value> wire_tools() {
  ParameterSchema path{.type = "string", .description = "File path"};
  ParameterSchema read_params{.type = "object"};
  read_params.properties = std::map<std::string, ParameterSchema>{{"path", path}};
  read_params.required = std::vector<std::string>{"path"};
  const std::vector<ToolDefinition> definitions = {{"read_file", "Reads a file", read_params},
                                                   {"screenshot", "Captures the screen", {.type = "object"}}};
  return tool_definitions_to_openai_tools(definitions);
}

// The opening of the conversation: what the model answers with tool calls.
inline std::vector<json::Value> wire_instruction() {
  return {
      {{"role", "system"}, {"content", "You are Orvane's assistant."}},
      {{"role", "user"},
       {"content",
        json::Value::array({{{"type", "text"}, {"text", "What does my note say?"}},
                            {{"type", "image_url"}, {"image_url", {{"url", "data:image/jpeg;base64,/9j/AAAA"}}}},
                            {{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64,iVBORw0K"}}}}})}},
  };
}

inline std::vector<json::Value> wire_conversation() {
  const json::Value replay_items = json::Value::array(
      {{{"type", "reasoning"}, {"id", "rs_1"}, {"encrypted_content", "enc_1"}, {"summary", json::Value::array()}},
       {{"type", "function_call"}, {"id", "fc_1"}, {"call_id", "call_1"}, {"name", "read_file"},
        {"arguments", R"({"path":"notes.md"})"}}});
  const json::Value metadata = {{"openai", {{"response_items", replay_items}}},
                                {"gemini", {{"id", "call_1"}, {"thoughtSignature", "sig_1"}}}};
  const std::vector<ToolCall> calls = {{"call_1", "read_file", {{"path", "notes.md"}}, metadata},
                                       {"call_2", "screenshot", json::Value::object(), std::nullopt}};
  std::vector<json::Value> conversation = wire_instruction();
  conversation.push_back({{"role", "assistant"},
                          {"content", "Let me look."},
                          {"tool_calls", attach_thought_signatures(calls)}});
  conversation.push_back({{"role", "tool"},
                          {"tool_call_id", "call_1"},
                          {"tool_name", "read_file"},
                          {"content", "# Notes\nbuy milk"},
                          {"provider_metadata", metadata}});
  conversation.push_back(
      {{"role", "tool"},
       {"tool_call_id", "call_2"},
       {"tool_name", "screenshot"},
       {"content",
        json::Value::array({{{"type", "text"}, {"text", "Screenshot taken."}},
                            {{"type", "image_url"}, {"image_url", {{"url", "data:image/webp;base64,UklGRg"}}}},
                            {{"type", "text"}, {"text", "You are close to the limit: answer now."}}})}});
  return conversation;
}

}  // namespace orvane::agent::wire_test
