#pragma once
// Turn what happens during a run into entries of its record: the
// conversation into the messages list, each tool call into a tool execution,
// an accepted reply bundle into a runtime event. Pure: inputs are redacted
// on the way in; knowledge-note bodies and inspected image data never enter.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agent_records/run_records.h"
#include "agent/tool_result.h"
#include "agent/wire/tool_types.h"
#include "json/value.h"

namespace orvane::agent {

ToolExecutionTrace tool_error_execution_trace(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                              std::string_view error);
ToolExecutionTrace respond_execution_trace(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                           RespondOutputMode mode, std::string_view answer);
ToolExecutionTrace tool_execution_trace_from_result(std::optional<std::uint32_t> iteration, const ToolCall& call,
                                                    const ToolResult& result);
AgentRuntimeTraceEvent reply_bundle_validated_trace(std::optional<std::uint32_t> iteration,
                                                    std::uint64_t attachment_count, bool text_ready);
// One entry per message but the system messages; `image_paths` are paired in
// order with the conversation's image parts.
std::vector<NormalizedMessage> normalize_messages_for_trace(std::span<const json::Value> messages,
                                                            std::span<const std::string> image_paths);

}  // namespace orvane::agent
