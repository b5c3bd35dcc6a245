#pragma once
// The state of one run on the Codex program (a voice-assistant or learning
// run, or a chat turn): what the turn loop, its tool-call handler and the
// generated-image steps read and fill, one after the other on the run's
// task, so it needs no lock. The caller creates it before the thread starts
// and keeps it after the loop returned.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/destructive_approval.h"
#include "agent_records/events.h"
#include "agent_records/run_records.h"
#include "agent/reply_checks/reply_bundle.h"
#include "agent/reply_checks/visible_actions.h"
#include "agent/steering_tools.h"
#include "agent/tool_context.h"
#include "core/result.h"
#include "json/value.h"

namespace orvane::agent {
class ToolRegistry;
}

namespace orvane::agent::codex {

// One image Codex generated, kept as a copy in the application's tmp folder.
struct GeneratedImageInfo {
  std::filesystem::path path;  // the retained copy
  std::string file_name;
  std::string media_type;
  std::uint64_t size_bytes = 0;
  bool clipboard_attempted = false;  // the image was delivered as the reply
  bool copied_to_clipboard = false;
  bool is_answer = false;  // the image is the answer: the history shows its notice, not a text
  bool operator==(const GeneratedImageInfo&) const = default;
};

// Called with the whole current answer text while the reply streams.
using CodexTextSink = std::shared_ptr<std::function<void(std::string)>>;

// Shows one destructive operation to the user and waits for the answer:
// true when approved, or the failure text ("已有一项助理操作正在等待审批",
// ...). Dropping the wait withdraws the request.
using CodexApprovalRequester = ApprovalAsk;

struct CodexRunState {
  core::EventBus* events = nullptr;  // "agent-event" and the approval events; null: nobody listens
  AgentProfile profile = AgentProfile::voice_assistant;
  std::optional<std::string> run_id;
  std::shared_ptr<ToolRegistry> tool_registry;
  std::shared_ptr<ToolContext> tool_context;  // its data_dir is the configuration directory
  CodexApprovalRequester request_approval;    // empty: no approval can be shown
  // The whole turn's bound; none for the chat, whose turn waits on the user's approvals.
  std::optional<std::chrono::milliseconds> turn_limit;
  // Codex's words when it was retrying its model service as the turn ended.
  std::optional<std::string> retry_notice;

  SessionUsage usage;
  std::vector<std::string> screenshot_paths;  // reported by tools, each once
  VisibleActionTracker visible_actions;
  std::vector<ToolExecutionTrace> tool_executions;
  std::vector<LocalCodexTraceEvent> codex_events;
  std::optional<RespondDelivery> final_delivery;  // set by the respond tool
  std::optional<RespondDelivery> fallback_reply;  // the summary of the last visible tool call
};

struct CodexTurnOutcome {
  SessionUsage usage;
  std::string text;
  std::vector<GeneratedImageInfo> generated_images;  // older first, a delivered image last
  std::vector<std::string> screenshot_paths;
  std::optional<ReplyBundle> bundle;
  RespondOutputMode output_mode = RespondOutputMode::paste_at_cursor;
};

}  // namespace orvane::agent::codex
