#pragma once
// The start of a voice-assistant run once its provider is resolved: the
// voice tool set and its shared context, the screenshot of the key press
// (the recording-start prefetch, or a capture now; waited for at most 3 s)
// kept with the processing record, a recent Total Recall segment the model
// may load, the system prompt with the user's memory and knowledge, and the
// awaited run. Each trigger is one turn.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/assistant_prompt/assistant_prompt.h"
#include "agent_runner/agent_run.h"
#include "agent/screenshot_slot.h"
#include "agent_tools/tool_sets.h"
#include "ai/provider_resolution.h"
#include "dictation/assistant/assistant_dispatch.h"
#include "dictation/reply_bundle/reply_bundle_delivery.h"
#include "history/output/attachments.h"
#include "history/records.h"

namespace orvane::dictation {

// What Total Recall offers a run whose screenshots are on: a look at the
// key press for a recent segment of the focused application, and the tool
// through which the model loads that segment's frames.
struct TotalRecallRunServices {
  // (data folder, key press in Unix ms, focus) -> the segment to offer, none,
  // or an error text. Blocking reads; empty: never a segment.
  std::function<Result<std::optional<agent::RecallSegmentHint>>(
      const std::filesystem::path& config_dir, std::int64_t trigger_time_ms,
      const std::optional<input::FocusInfo>& focus)>
      preflight;
  // load_latest_total_recall_segment_context, registered only when the preflight found a segment.
  agent::ToolFactory segment_context_tool;
};

// What a run reaches of the application; the composition root fills it.
struct AssistantRunServices {
  agent::AgentRunHost host;
  agent::AssistantToolFactories tools;
  // The context every run starts from: data folder, events, state, clipboard, opener.
  std::function<agent::ToolContext()> tool_context;
  // The recording-start screenshot task, taken out of its slot; none when there is none.
  std::function<std::optional<agent::ScreenshotTask>()> take_prefetch;
  // A capture started now of the focused window (or the screen).
  std::function<agent::ScreenshotTask(std::filesystem::path config_dir, std::optional<input::FocusInfo> focus)>
      start_screenshot;
  // The focused window the input system saw last; for runs without a recording focus.
  std::function<std::optional<input::FocusInfo>()> last_focus;
  // The window in front now; none when there is none.
  std::function<std::optional<input::FocusInfo>()> foreground;
  // Shows the agent-log window with the task before the run starts, when its
  // lab switch is on; whether it did. Empty: never, the run shows it itself.
  std::function<bool(std::string_view task)> show_agent_log_early;
  TotalRecallRunServices total_recall;
  // Tells Total Recall that an answer was pasted into `target` (trigger
  // "voice_assistant_paste"); it decides whether to capture. Empty: no capture.
  std::function<void(std::optional<input::FocusInfo> target, std::string_view trigger)> note_capture_trigger;
  // The reply-bundle arm's desktop; null: a reply bundle cannot be delivered.
  std::shared_ptr<ReplyBundleDesktop> reply_bundle_desktop;
  // How the output history reads a knowledge attachment; empty: it keeps only its metadata.
  history::KnowledgeInspector inspect_knowledge;
};

inline constexpr std::chrono::seconds kEagerScreenshotWait{3};
inline constexpr std::string_view kKeyPressImageLabel = "当前屏幕，按键瞬间";

// What a finished run hands on to its delivery.
struct AssistantRunOutput {
  agent::AgentRunOutcome outcome;
  std::optional<history::TokenUsage> token_usage;
  std::optional<std::string> screenshot_path;  // kept with the record
};

struct AssistantRunStart {
  std::optional<std::string> record_id;
  ai::ProviderRequestSettings settings;
};

// The error text of a run that failed or could not start.
boost::asio::awaitable<Result<AssistantRunOutput>> start_assistant_run(DictationServices& services,
                                                                      const AssistantTurn& turn,
                                                                      const AssistantRunStart& start);

// None for 0/0; each count capped at 32 bits, the total too.
std::optional<history::TokenUsage> history_token_usage(const agent::SessionUsage& usage);

}  // namespace orvane::dictation
