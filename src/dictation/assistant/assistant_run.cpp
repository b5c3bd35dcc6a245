#include "dictation/assistant/assistant_run.h"

#include <algorithm>
#include <limits>

#include "agent/assistant_prompt/assistant_prompt.h"
#include "agent/messages.h"
#include "agent/attachments/note_attachments.h"
#include "agent/reply_checks/attachment_ledger.h"
#include "agent_runner/run_agent.h"
#include "agent_tools/tool_registry.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/task_waits.h"
#include "core/runtime/time.h"
#include "core/text.h"
#include "dictation/log_target.h"
#include "dictation/result/session_state.h"
#include "history/assistant_records.h"
#include "history/history_events.h"
#include "log/log.h"
#include "screenshot/managed_screenshot.h"
#include "state/app_state.h"

namespace orvane::dictation {

namespace assistant_run {

constexpr std::size_t kMaxKnowledgeAttachments = 64;

bool use_screenshot(const state::AppState* state) {
  if (!state) return true;
  return state->config->with([](const config::AppConfig& config) {
    if (!config.ai || !config.ai->input_assistant) return true;
    return config.ai->input_assistant->use_screenshot.value_or(true);
  });
}

std::int64_t unix_ms_now(const core::Clock& clock) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now_utc().time_since_epoch()).count();
}

struct EagerScreenshot {
  agent::AssistantScreenState state = agent::AssistantScreenState::capture_failed;
  std::optional<screenshot::ManagedScreenshot> shot;
};

boost::asio::awaitable<EagerScreenshot> wait_for_screenshot(agent::ScreenshotSlot& slot) {
  EagerScreenshot eager;
  std::optional<agent::ScreenshotTask> task = slot.take();
  if (!task) co_return eager;
  auto waited = co_await core::runtime::timeout(kEagerScreenshotWait, core::runtime::join_async(std::move(*task)));
  if (!waited) {
    // The task runs on; its screenshot, never claimed, removes its own file.
    log::warn(kLogTarget, "[Agent] Eager screenshot prefetch timed out (3s)");
    co_return eager;
  }
  if (!*waited) {
    log::warn(kLogTarget, "[Agent] Eager screenshot task join failed: {}", waited->error().message);
    co_return eager;
  }
  if (!**waited) {
    log::warn(kLogTarget, "[Agent] Eager screenshot capture failed: {}", (**waited).error());
    co_return eager;
  }
  eager.shot.emplace(std::move(***waited));
  co_return eager;
}

// The recording-start prefetch, else a capture now, waited for through the run's slot.
boost::asio::awaitable<EagerScreenshot> key_press_screenshot(AssistantRunServices& app, bool screenshots,
                                                             const std::filesystem::path& config_dir,
                                                             const std::optional<input::FocusInfo>& focus,
                                                             agent::ScreenshotSlot& slot) {
  if (!screenshots) {
    if (app.take_prefetch) {
      if (auto prefetch = app.take_prefetch()) prefetch->abort();
    }
    log::info(kLogTarget, "[AI Chat] Screenshot disabled by input-assistant toggle, skipping prefetch");
    co_return EagerScreenshot{agent::AssistantScreenState::capture_disabled, std::nullopt};
  }
  std::optional<agent::ScreenshotTask> task = app.take_prefetch ? app.take_prefetch() : std::nullopt;
  if (task) {
    log::info(kLogTarget, "[AI Chat] Reusing recording-start screenshot prefetch");
  } else if (app.start_screenshot) {
    task = app.start_screenshot(config_dir, focus);
  }
  if (task) slot.put(std::move(*task));
  co_return co_await wait_for_screenshot(slot);
}

// The segment the prompt offers; with it the run gets the tool that loads it,
// and the context keeps the moment the tool repeats its choice for.
boost::asio::awaitable<std::optional<agent::RecallSegmentHint>> offer_recall_segment(
    TotalRecallRunServices& recall, const std::filesystem::path& config_dir, std::int64_t now,
    const std::optional<input::FocusInfo>& focus, agent::ToolRegistry& registry, agent::ToolContext& context) {
  if (!recall.preflight) co_return std::nullopt;
  auto look = [preflight = recall.preflight, config_dir, now, focus] { return preflight(config_dir, now, focus); };
  Result<std::optional<agent::RecallSegmentHint>> segment = co_await core::runtime::spawn_blocking(std::move(look));
  if (!segment) {
    log::warn(kLogTarget, "[Agent] Total Recall context preflight failed: {}", segment.error());
    co_return std::nullopt;
  }
  if (!*segment) co_return std::nullopt;
  agent::register_total_recall_segment_tool(registry, recall.segment_context_tool);
  context.trigger_time_ms = now;
  co_return std::move(*segment);
}

// True when the screenshot file now belongs to the record.
boost::asio::awaitable<bool> attach_to_record(DictationServices& services, const std::filesystem::path& config_dir,
                                              const std::string& id, std::string path) {
  auto job = [config_dir, id, path = std::move(path)]() mutable {
    return history::attach_assistant_screenshot(config_dir, id, std::move(path));
  };
  auto attached = co_await core::runtime::spawn_blocking(std::move(job));
  if (!attached) {
    log::warn(kLogTarget, "[Agent] Failed to attach eager screenshot to voice assistant record {}: {}", id,
              attached.error());
    co_return false;
  }
  if (!attached->record) {
    log::info(kLogTarget, "[Transcription] Voice assistant record {} finalized as {}, skipping screenshot attach", id,
              attached->status);
    co_return false;
  }
  history::emit_record_event(&services.events, history::kTranscriptionUpdated, *attached->record);
  co_return true;
}

// The knowledge files the prompt offers, registered in the run's ledger.
std::vector<agent::ReplyAttachment> register_knowledge_refs(agent::AttachmentLedger& ledger,
                                                            const std::vector<agent::AttachmentCandidate>& candidates) {
  auto access = ledger.lock();
  if (!access) {
    log::warn(kLogTarget, "[Agent] Built-in knowledge attachment ledger unavailable");
    return {};
  }
  auto refs = agent::resolve_knowledge_note_attachments(access->entries(), candidates, kMaxKnowledgeAttachments);
  if (!refs) {
    log::warn(kLogTarget, "[Agent] Built-in knowledge attachment registration failed: {}", refs.error());
    return {};
  }
  return std::move(*refs);
}

}  // namespace assistant_run

std::optional<history::TokenUsage> history_token_usage(const agent::SessionUsage& usage) {
  if (usage.input_tokens == 0 && usage.output_tokens == 0) return std::nullopt;
  constexpr std::uint64_t kCap = std::numeric_limits<std::uint32_t>::max();
  history::TokenUsage tokens;
  tokens.prompt_tokens = static_cast<std::uint32_t>(std::min(usage.input_tokens, kCap));
  tokens.completion_tokens = static_cast<std::uint32_t>(std::min(usage.output_tokens, kCap));
  const std::uint64_t total = std::uint64_t{tokens.prompt_tokens} + tokens.completion_tokens;
  tokens.total_tokens = static_cast<std::uint32_t>(std::min(total, kCap));
  tokens.credits = usage.credits;
  return tokens;
}

boost::asio::awaitable<Result<AssistantRunOutput>> start_assistant_run(DictationServices& services,
                                                                      const AssistantTurn& turn,
                                                                      const AssistantRunStart& start) {
  using namespace assistant_run;
  log::info(kLogTarget, "[Agent] Starting agent loop");
  state::AppState* state = services.state.get();
  recording::RecordingState* recording = services.recording.get();
  auto cancel_flag = take_agent_cancel_flag(services.dictation_state.get());
  if (!services.assistant) {
    log::error(kLogTarget, "[Agent] Failed to create tool context: {}", "the application's tools are not available");
    co_return fail("Agent init failed: the application's tools are not available");
  }
  AssistantRunServices& app = *services.assistant;
  const ai::ProviderRequestSettings& settings = start.settings;
  const std::string user_input = turn.instruction.value_or(turn.text);
  const bool log_window_shown = app.show_agent_log_early && app.show_agent_log_early(turn.text);

  auto registry = agent::new_assistant_tool_registry(app.tools);
  registry->set_tool_output_limits(settings.model);
  auto context = std::make_shared<agent::ToolContext>(app.tool_context ? app.tool_context() : agent::ToolContext{});
  agent::apply_tool_output_limits(*context, settings.model);
  const bool screenshots = use_screenshot(state);
  context->screenshot_allowed = screenshots;
  context->user_command = user_input;
  context->host_access_locked = true;
  if (!context->attachment_ledger) context->attachment_ledger = std::make_shared<agent::AttachmentLedger>();
  if (!context->screenshot_slot) context->screenshot_slot = std::make_shared<agent::ScreenshotSlot>();

  std::optional<input::FocusInfo> focus = recording_focus_info(recording);
  if (!focus && app.last_focus) focus = app.last_focus();
  auto config_dir_result = core::app_config_dir();
  const std::filesystem::path config_dir = config_dir_result ? *config_dir_result : std::filesystem::path();
  const std::int64_t now = unix_ms_now(services.clock);
  context->focus_info = focus;
  std::optional<agent::RecallSegmentHint> recall_segment;
  if (screenshots) {
    recall_segment = co_await offer_recall_segment(app.total_recall, config_dir, now, focus, *registry, *context);
  }

  EagerScreenshot eager = co_await key_press_screenshot(app, screenshots, config_dir, focus, *context->screenshot_slot);
  std::vector<agent::ContextImage> images;
  std::optional<std::string> kept_path;
  if (eager.shot) {
    const std::optional<std::string> saved = eager.shot->saved_path();
    bool retained = !saved;
    if (saved && start.record_id) retained = co_await attach_to_record(services, config_dir, *start.record_id, *saved);
    // Not kept with a record: the copy goes at once, only the image goes to the model.
    screenshot::ScreenshotPayload payload = retained ? screenshot::retain_managed_screenshot(std::move(*eager.shot))
                                                     : screenshot::consume_managed_screenshot(std::move(*eager.shot));
    eager.shot.reset();
    eager.state = payload.source == screenshot::ScreenshotSource::focused_window
                      ? agent::AssistantScreenState::window_captured
                      : agent::AssistantScreenState::screen_captured;
    kept_path = payload.saved_path;
    log::info(kLogTarget, "[Agent] Eager screenshot: attached");
    images.push_back({std::move(payload.data), std::string(kKeyPressImageLabel), kept_path});
  } else {
    log::info(kLogTarget, "[Agent] Eager screenshot: unavailable");
  }

  auto build_prompt = [config_dir, focus, screen = eager.state, recall_segment, &clock = services.clock] {
    return agent::build_assistant_prompt_context(config_dir, focus, screen, recall_segment, clock);
  };
  agent::AssistantPromptContext prompt = co_await core::runtime::spawn_blocking(std::move(build_prompt));
  for (const agent::MemoryFileSnapshot& read : prompt.memory_snapshots)
    context->memory_read_revisions->record(read.path, read.sha256);
  std::vector<agent::ReplyAttachment> refs = register_knowledge_refs(*context->attachment_ledger, prompt.prepared_attachments);
  log::info(kLogTarget, "[Agent] Prepared {} built-in knowledge attachment ref(s)", refs.size());
  std::string system_prompt = std::move(prompt.prompt);
  if (auto section = agent::available_attachments_prompt(refs)) system_prompt += "\n\n" + *section;

  log::info(kLogTarget, "[Agent] Request params: endpoint={}, model={}, provider={}", settings.endpoint,
            settings.model, settings.provider);
  log::info(kLogTarget, "[Agent] System prompt: {} chars", core::count_chars(system_prompt));

  agent::AgentRunConfig config;
  config.provider = settings.provider;
  config.model = settings.model;
  config.base_url = settings.endpoint;
  config.api_key = settings.api_key;
  config.service_tier = settings.service_tier;
  config.openrouter_route = settings.openrouter_route;
  config.system_prompt = std::move(system_prompt);
  config.images = std::move(images);
  if (turn.instruction) config.task_text = turn.text;
  config.codex_auth_mode = settings.codex_home_mode;
  config.codex_reasoning_effort = settings.reasoning_effort;
  config.codex_service_tier = settings.codex_service_tier;
  config.codex_network = settings.codex_network;
  config.show_agent_log = !log_window_shown;
  config.wrap_visual_context = true;
  config.profile = agent::AgentProfile::voice_assistant;

  agent::AgentRunResult ran =
      co_await agent::run_agent(app.host, user_input, std::move(config), registry, context, cancel_flag);
  if (!ran) co_return fail(std::move(ran.error()));
  AssistantRunOutput output;
  output.token_usage = history_token_usage(ran->usage);
  output.screenshot_path = kept_path;
  log::info(kLogTarget, "[Agent] Completed: {} chars, {} tool calls, tokens={}/{}, mode={}, screenshot={}",
            core::count_chars(ran->answer_text), ran->usage.tool_calls, ran->usage.input_tokens,
            ran->usage.output_tokens, agent::respond_output_mode_log_name(ran->output_mode),
            kept_path.value_or("<none>"));
  output.outcome = std::move(*ran);
  co_return output;
}

}  // namespace orvane::dictation
