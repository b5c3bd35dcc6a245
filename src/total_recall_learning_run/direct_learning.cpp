#include <chrono>

#include "agent/context_window.h"
#include "agent/knowledge_targets/knowledge_targets.h"
#include "agent/knowledge_targets/learning_frames.h"
#include "agent_runner/agent_loop.h"
#include "agent_runner/run_agent.h"
#include "agent_tools/tool_registry.h"
#include "agent_tools/tool_sets.h"
#include "agent_tools/total_recall_learning/learning_tools.h"
#include "config/ai/ai_defaults.h"
#include "core/base64.h"
#include "core/runtime/blocking.h"
#include "core/text.h"
#include "json/read_write.h"
#include "log/log.h"
#include "total_recall/event_json.h"
#include "total_recall/event_stats.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/learning_agent_prompt.h"
#include "total_recall/learning/learning_detail.h"
#include "total_recall/learning/learning_input.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_run_message.h"
#include "total_recall/learning/learning_steps.h"
#include "total_recall/learning/log_target.h"
#include "total_recall/learning/memory_write_outcomes.h"
#include "total_recall_learning_run/learning_run.h"
#include "total_recall/saturating.h"
#include "total_recall/store_paths.h"

namespace orvane::total_recall::learning_run {

namespace direct_learning {

namespace fs = std::filesystem;
using namespace learning;

constexpr std::string_view kNoImages = "没有可读取的截图，无法直接学习";
constexpr std::string_view kNoSummary = "记忆学习 Agent 没有通过 write_episode_summary 写入 episode summary";

// What the run gathers before the agent starts, on the blocking pool.
struct Prepared {
  std::optional<std::string> catalog;
  std::vector<TotalRecallEvent> events;
  TotalRecallLearningInputStats stats;
};

Result<Prepared> prepare(const fs::path& dir, const ReadEpisodeArgs& request, std::string_view stem,
                         LearningRunGate& gate) {
  Prepared prepared;
  prepared.catalog = agent::build_knowledge_catalog(dir);
  auto events = collect_segment_learning_input(dir, request);
  if (!events) return fail(events.error());
  prepared.events = std::move(*events);
  prepared.stats = count_learning_input_stats(prepared.events);
  auto superseded = gate.write([&] { return supersede_applied_candidates(dir, stem); });
  if (!superseded) return fail(superseded.error());
  return prepared;
}

// The selected frames whose screenshot could be read, in selection order.
std::vector<LearningImage> load_frames(const fs::path& dir, const std::vector<TotalRecallEvent>& events) {
  std::vector<LearningImage> images;
  for (const TotalRecallEvent& event : select_learning_frames(events)) {
    auto bytes = read_total_recall_file(dir, event.screenshot_path);
    if (bytes) images.push_back({event, core::base64_encode(*bytes)});
  }
  return images;
}

std::vector<agent::ContextImage> image_attachments(const std::vector<LearningImage>& images) {
  std::vector<agent::LearningFrame> frames;
  for (const LearningImage& image : images) {
    frames.push_back({image.event.id, image.event.timestamp_ms, image.event.trigger, image.event.capture_role,
                      image.event.screenshot_path, image.image_base64});
  }
  std::vector<agent::ContextImage> attachments;
  for (agent::LearningImageInput& input : agent::learning_frame_images(frames))
    attachments.push_back({std::move(input.image), std::move(input.label), std::move(input.path)});
  return attachments;
}

// The frames and the run's own text together take at most this share of the
// model's window: the first call always fits, whatever the model is called,
// and the run keeps room for its tools' answers.
constexpr std::uint64_t kFrameWindowPercent = 50;

// The frames (chronological) that fit beside `text_tokens` in the window of
// `model`, kept by priority and given back in time order. At least the first
// by priority when it alone stays below the window's hard limit.
std::vector<LearningImage> frames_with_room(std::vector<LearningImage> images, std::string_view model,
                                            std::uint64_t text_tokens) {
  const std::uint64_t window = agent::model_context_window(model);
  const std::uint64_t room = window / 100 * kFrameWindowPercent;
  const std::uint64_t hard_room = window / 100 * agent::kHardTokenStopPercent;
  std::vector<TotalRecallEvent> frames;
  for (const LearningImage& image : images) frames.push_back(image.event);
  const std::vector<agent::ContextImage> attachments = image_attachments(images);
  std::vector<bool> kept(images.size(), false);
  std::uint64_t used = text_tokens;
  for (const std::size_t i : frames_by_priority(frames)) {
    const std::uint64_t cost = agent::IMAGE_PART_TOKENS + agent::estimate_text_tokens(attachments[i].label);
    const bool first = used == text_tokens;
    if (used + cost > room && !(first && used + cost < hard_room)) break;
    kept[i] = true;
    used += cost;
  }
  std::vector<LearningImage> fitting;
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (kept[i]) fitting.push_back(std::move(images[i]));
  }
  return fitting;
}

TotalRecallLearningUsage learning_usage(const agent::SessionUsage& usage) {
  TotalRecallLearningUsage learned;
  learned.input_tokens = usage.input_tokens;
  learned.output_tokens = usage.output_tokens;
  learned.total_tokens = saturating_add(usage.input_tokens, usage.output_tokens);
  learned.credits = usage.credits;
  learned.llm_calls = usage.llm_calls;
  learned.tool_calls = usage.tool_calls;
  learned.tool_duration_ms = usage.tool_duration_ms;
  return learned;
}

// The stored run as it moves through its stages.
struct RunRecord {
  StoredLearningRun run;
  std::chrono::steady_clock::time_point started;
  bool retry = false;
  std::uint64_t left_out = 0;  // readable frames the model's window had no room for

  void stage(std::string_view status, std::string_view vision, std::string_view artifacts, std::uint64_t images,
             std::optional<std::string_view> failure = std::nullopt) {
    run.status = std::string(status);
    run.steps = vision_memory_learning_steps({.frames_total = run.input_stats->frames_total,
                                              .frames_used = run.input_stats->frames_used,
                                              .submitted_images = images,
                                              .images_left_out = left_out,
                                              .vision_status = vision,
                                              .artifacts_status = artifacts,
                                              .failure_text = failure,
                                              .retry = retry});
  }
  void finish() {
    run.duration_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
  }
};

boost::asio::awaitable<Result<void>> write_run(const fs::path& dir, std::string stem, StoredLearningRun run,
                                               std::shared_ptr<LearningRunGate> gate) {
  auto job = [&dir, stem = std::move(stem), run = std::move(run), gate = std::move(gate)] {
    return gate->write([&] { return write_learning_run(dir, stem, run); });
  };
  co_return co_await core::runtime::spawn_blocking(std::move(job));
}

// The detail, and the statistics announced to the page.
Result<TotalRecallLearningDetail> conclude(const LearningRunServices& services, const fs::path& dir,
                                          const ReadEpisodeArgs& request) {
  auto detail = build_learning_detail(dir, request);
  if (!detail) return detail;
  if (services.emit) services.emit("total-recall-updated", json::write_compact(compute_total_recall_stats(dir)));
  return detail;
}

}  // namespace direct_learning

using namespace direct_learning;

std::string learning_run_id(std::chrono::system_clock::time_point now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  return "learn_" + std::to_string(ms < 0 ? 0 : ms);
}

boost::asio::awaitable<Result<TotalRecallLearningDetail>> run_total_recall_direct_learning(
    const LearningRunServices& services, ReadEpisodeArgs request, bool retry) {
  auto resolve_dir = services.config_dir;
  auto config_dir = co_await core::runtime::spawn_blocking(std::move(resolve_dir));
  if (!config_dir) co_return fail(config_dir.error());
  const fs::path dir = *config_dir;
  const std::string segment_id = request.segment_id;

  const std::shared_ptr<LearningRunGate> gate = services.in_flight->insert(segment_id);
  if (!gate) {
    log::warn(kLogTarget, "[TotalRecall] segment {} is already learning; skipping duplicate trigger", segment_id);
    auto current = [&dir, &request] { return build_learning_detail(dir, request); };
    co_return co_await core::runtime::spawn_blocking(std::move(current));
  }
  struct Release {
    const LearningRunServices& services;
    std::string id;
    ~Release() { services.in_flight->erase(id); }
  } release{services, segment_id};

  auto model = services.resolve_model();
  if (!model) co_return fail(model.error());
  const std::string stem = total_recall_file_stem(segment_id);
  auto gather = [&dir, &request, &stem, &gate] { return prepare(dir, request, stem, *gate); };
  auto prepared = co_await core::runtime::spawn_blocking(std::move(gather));
  if (!prepared) co_return fail(prepared.error());

  RunRecord record;
  record.retry = retry;
  record.run.run_id = learning_run_id(std::chrono::system_clock::now());
  record.started = std::chrono::steady_clock::now();
  record.run.provider = model->provider;
  record.run.model = model->model;
  record.run.input_stats = prepared->stats;
  record.stage("learning", "pending", "pending", 0);
  if (auto written = co_await write_run(dir, stem, record.run, gate); !written) co_return fail(written.error());

  auto read_frames = [&dir, &prepared] { return load_frames(dir, prepared->events); };
  const std::vector<LearningImage> images = co_await core::runtime::spawn_blocking(std::move(read_frames));
  const std::uint64_t n = images.size();
  record.run.input_stats->frames_used = n;
  std::uint64_t submitted = n;

  // Ends a run that failed before or in the agent: stored, then the detail.
  const auto end_failed = [&](std::string_view vision, std::string_view artifacts,
                              std::string_view failure) -> boost::asio::awaitable<Result<TotalRecallLearningDetail>> {
    record.finish();
    record.stage("failed", vision, artifacts, submitted, failure);
    if (auto written = co_await write_run(dir, stem, record.run, gate); !written) co_return fail(written.error());
    auto concluding = [&services, &dir, &request] { return conclude(services, dir, request); };
    co_return co_await core::runtime::spawn_blocking(std::move(concluding));
  };
  if (n == 0) co_return co_await end_failed("failed", "pending", kNoImages);

  const std::string system_prompt = learning_agent_system_prompt(
      prepared->catalog ? std::optional<std::string_view>(*prepared->catalog) : std::nullopt);
  auto compose = [&](const std::vector<LearningImage>& shown) {
    return build_learning_run_message(dir, request, prepared->events, shown, record.run.run_id, retry,
                                      services.read_history);
  };
  auto compose_all = [&] { return compose(images); };
  std::string message = co_await core::runtime::spawn_blocking(std::move(compose_all));
  // A window too small for every frame gets those that fit; the message then names only them.
  std::vector<LearningImage> fitting = frames_with_room(
      images, model->model, agent::estimate_text_tokens(system_prompt) + agent::estimate_text_tokens(message));
  if (fitting.size() < images.size()) {
    submitted = fitting.size();
    record.left_out = n - submitted;
    log::info(kLogTarget, "[TotalRecall] segment {}: {} of {} frames fit the window of model {}", segment_id,
              fitting.size(), images.size(), model->model);
    auto compose_fitting = [&] { return compose(fitting); };
    message = co_await core::runtime::spawn_blocking(std::move(compose_fitting));
  }
  record.stage("learning", "in_progress", "pending", submitted);
  if (auto written = co_await write_run(dir, stem, record.run, gate); !written) co_return fail(written.error());
  const agent::LearningRunBinding binding{request, record.run.run_id, gate};
  auto registry = agent::new_learning_tool_registry(agent::learning_tool_factories(binding));
  registry->set_tool_output_limits(model->model);
  auto context = services.tool_context();
  if (!context) co_return co_await end_failed("failed", "pending", context.error());
  agent::apply_tool_output_limits(*context, model->model);

  agent::AgentRunConfig run_config;
  run_config.profile = agent::AgentProfile::total_recall_learning;
  run_config.provider = model->provider;
  run_config.model = model->model;
  run_config.base_url = model->endpoint;
  run_config.api_key = model->api_key;
  run_config.service_tier = model->service_tier;
  run_config.codex_reasoning_effort = model->reasoning_effort;
  run_config.codex_service_tier = model->codex_service_tier;
  run_config.system_prompt = system_prompt;
  run_config.images = image_attachments(fitting);
  run_config.wrap_visual_context = false;
  run_config.codex_auth_mode = "system";
  run_config.codex_network = config::default_codex_network_settings();
  // Set when a clear of the store cancels the run.
  auto cancel = gate->cancel_flag();
  auto outcome = co_await agent::run_agent(services.host, std::move(message), std::move(run_config), registry,
                                           std::make_shared<agent::ToolContext>(std::move(*context)), cancel);
  if (!outcome) {
    const std::string failure = core::trimmed(outcome.error());
    co_return co_await end_failed("failed", "pending", failure);
  }

  if (!outcome->run_id.empty()) record.run.agent_run_id = outcome->run_id;
  record.run.usage = learning_usage(outcome->usage);
  // Only a summary this run's tool wrote counts: an earlier run's file may still stand.
  std::optional<std::string> summary_uri = binding.writes->summary_uri();
  // A summary refused for holding a secret, and not rewritten without it,
  // costs the run its summary only: what else it learned is kept.
  if (!summary_uri && !binding.writes->was_summary_refused())
    co_return co_await end_failed("completed", "failed", kNoSummary);
  if (!summary_uri)
    log::warn(kLogTarget, "[TotalRecall] segment {}: the summary held a secret and was refused; completing without one",
              segment_id);

  record.run.summary_uri = std::move(summary_uri);
  auto read_candidates = [&dir, &stem] { return load_learning_candidates(total_recall_candidates_path(dir, stem)); };
  auto candidates = co_await core::runtime::spawn_blocking(std::move(read_candidates));
  if (!candidates) co_return fail(candidates.error());
  record.run.memory_writes = tally_memory_writes(*candidates);
  record.finish();
  record.stage("completed", "completed", "completed", submitted);
  summarize_memory_writes(record.run.steps, record.run.memory_writes);
  note_masked_values(record.run.steps, binding.writes->masked_values(), !record.run.summary_uri);
  if (auto written = co_await write_run(dir, stem, record.run, gate); !written) co_return fail(written.error());
  if (!record.run.memory_writes.empty() && services.emit) services.emit("memory-changed", "{}");

  auto concluding = [&services, &dir, &request] { return conclude(services, dir, request); };
  co_return co_await core::runtime::spawn_blocking(std::move(concluding));
}

}  // namespace orvane::total_recall::learning_run
