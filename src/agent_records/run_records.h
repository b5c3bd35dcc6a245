#pragma once
// The stored record of one agent run ("agent_runs/<run id>.json") and its
// entries. Every text and JSON value in them has been redacted by the
// builder that produced it; the store writes what it is given. Records are
// plain values.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent_records/events.h"
#include "json/value.h"

namespace orvane::agent {

// How a run's answer is delivered.
enum class RespondOutputMode { paste_at_cursor, reply_bundle, notify, notify_warning, notify_error };

// An unsigned machine-word count: 64 bits here, named "usize" by the readers.
struct MachineWordCount {
  std::uint64_t value = 0;
  auto operator<=>(const MachineWordCount&) const = default;
};

struct ToolCallSummary {
  std::string id{};
  std::string name{};
  std::string arguments_json{};  // as the model gave it; not parsed
  bool operator==(const ToolCallSummary&) const = default;
};

// One message of the run's conversation in a provider-neutral form.
struct NormalizedMessage {
  std::string role{};
  std::optional<std::uint32_t> iteration{};  // assistant and tool messages, from 1
  std::optional<std::string> text{};
  std::vector<std::string> images{};  // file paths, never image data
  std::vector<ToolCallSummary> tool_calls{};
  std::optional<std::string> tool_call_id{};
  std::optional<std::string> tool_name{};
  bool operator==(const NormalizedMessage&) const = default;
};

// The settings a run used.
struct AgentRunConfigTrace {
  std::string provider{};
  std::string model{};
  std::string base_endpoint_redacted{};
  std::optional<std::string> service_tier{};
  std::optional<json::Value> openrouter_route{};
  std::string event_profile{};  // "VoiceAssistant", "RadorAdezedUdodadiz" or "AssistantChat"
  bool wrap_visual_context = false;
  MachineWordCount tool_count{};
  std::vector<std::string> context_image_paths{};
  std::string proxy_mode{};  // "auto", "system", "manual" or "none"
  std::string http_route{};  // "auto_direct", "auto_system", "manual", "direct" or "system"
  bool operator==(const AgentRunConfigTrace&) const = default;
};

// One HTTP exchange with a language model.
struct LlmCallTrace {
  std::string phase{};
  std::optional<std::uint32_t> iteration{};
  std::uint32_t attempt = 0;  // from 1 within one retry sequence
  std::string provider{};
  std::string model{};
  std::string url_redacted{};
  json::Value request_body{};
  std::optional<std::uint16_t> status{};
  std::uint64_t duration_ms = 0;
  std::optional<json::Value> response_body{};
  std::optional<std::string> error{};
  std::optional<std::uint64_t> retry_after_ms{};
  std::string proxy_mode{};
  std::string http_route{};
  bool operator==(const LlmCallTrace&) const = default;
};

// One tool execution.
struct ToolExecutionTrace {
  std::optional<std::uint32_t> iteration{};
  std::string call_id{};
  std::string tool_name{};
  json::Value arguments{};
  std::string status{};  // "ok", "error" or "validated"
  std::string title{};
  std::string output{};
  std::string preview{};
  bool truncated = false;
  std::uint64_t duration_ms = 0;
  std::optional<std::string> error{};
  std::optional<RespondOutputMode> output_mode{};
  std::optional<json::Value> extra{};
  std::vector<std::string> screenshot_paths{};
  bool operator==(const ToolExecutionTrace&) const = default;
};

// One decision or milestone of the loop.
struct AgentRuntimeTraceEvent {
  std::string event{};
  std::optional<std::uint32_t> iteration{};
  std::optional<std::string> message{};
  std::optional<json::Value> metadata{};
  bool operator==(const AgentRuntimeTraceEvent&) const = default;
};

// One message exchanged with the local Codex app-server.
struct LocalCodexTraceEvent {
  std::string method{};
  std::string direction{};  // "client_request", "client_response", "server_request" or "server_notification"
  std::optional<std::uint64_t> duration_ms{};
  std::optional<json::Value> params{};
  std::optional<json::Value> result{};
  std::optional<std::string> error{};
  bool operator==(const LocalCodexTraceEvent&) const = default;
};

// The whole record of one run.
struct AgentRunDetail {
  std::string run_id{};
  std::string created_at{};  // RFC 3339, UTC
  std::string model{};
  std::string provider{};
  std::uint32_t iterations = 0;
  SessionUsage usage{};
  std::vector<NormalizedMessage> messages{};
  std::optional<AgentRunConfigTrace> config_snapshot{};
  std::vector<LlmCallTrace> llm_calls{};
  std::vector<ToolExecutionTrace> tool_executions{};
  std::vector<AgentRuntimeTraceEvent> runtime_events{};
  std::vector<LocalCodexTraceEvent> codex_events{};
  bool operator==(const AgentRunDetail&) const = default;
};

}  // namespace orvane::agent
