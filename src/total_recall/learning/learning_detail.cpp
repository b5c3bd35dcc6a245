#include "total_recall/learning/learning_detail.h"

#include <fmt/format.h>

#include "core/text.h"
#include "total_recall/learning/candidates_file.h"
#include "total_recall/learning/learning_paths.h"
#include "total_recall/learning/learning_run_file.h"
#include "total_recall/learning/learning_summary.h"

namespace orvane::total_recall::learning {

namespace learning_detail {

struct StoredLearning {
  std::string stem;
  std::optional<StoredLearningRun> run{};
  std::optional<std::string> summary{};
  std::vector<TotalRecallLearningCandidate> candidates{};

  bool empty() const { return !run && !summary && candidates.empty(); }
};

Result<StoredLearning> read_stored_learning(const std::filesystem::path& config_dir, std::string stem) {
  StoredLearning stored{.stem = std::move(stem)};
  auto run = read_learning_run(config_dir, stored.stem);
  if (!run) return fail(std::move(run.error()));
  stored.run = std::move(*run);
  auto summary = read_episode_summary(config_dir, stored.stem);
  if (!summary) return fail(std::move(summary.error()));
  if (*summary) stored.summary = std::move((*summary)->body);
  auto candidates = load_learning_candidates(total_recall_candidates_path(config_dir, stored.stem));
  if (!candidates) return fail(std::move(candidates.error()));
  stored.candidates = std::move(*candidates);
  return stored;
}

std::vector<TotalRecallLearningStep> default_steps(std::uint64_t events, std::uint64_t frames, bool has_summary,
                                                   bool has_candidates, std::string_view status) {
  const auto step = [](std::string title, bool completed, std::string_view waiting, std::optional<std::string> tool) {
    return TotalRecallLearningStep{std::move(title), completed ? "completed" : "pending",
                                   completed || waiting.empty() ? std::nullopt : std::optional<std::string>(waiting),
                                   std::move(tool), std::nullopt};
  };
  return {
      {"构建 Episode", "completed", fmt::format("{} 张截图，去重后 {} 张有效图", events, frames), std::nullopt,
       std::nullopt},
      step("生成回忆总结", has_summary, "等待记忆学习 Agent 写入 summary", "write_recall_summary"),
      step("提取长期记忆候选", has_candidates, "等待记忆学习 Agent 写入长期记忆候选", "write_memory_candidates"),
      step("写入长期记忆", status == "completed" && has_candidates, {}, "memory_signal_engine"),
  };
}

// The trimmed detail of the first failed step, when it has one.
std::optional<std::string> failure_reason(const std::vector<TotalRecallLearningStep>& steps) {
  for (const TotalRecallLearningStep& step : steps) {
    if (step.status != "failed") continue;
    if (core::is_absent_or_blank(step.detail)) return std::nullopt;
    return core::trimmed(*step.detail);
  }
  return std::nullopt;
}

}  // namespace learning_detail

std::string_view learning_status_label(std::string_view status) {
  constexpr std::pair<std::string_view, std::string_view> labels[] = {{"not_started", "待学习"},
                                                                      {"manual_requested", "已请求学习"},
                                                                      {"learning", "学习中"},
                                                                      {"completed", "已学习"},
                                                                      {"failed", "学习失败"}};
  for (const auto& [known, label] : labels) {
    if (known == status) return label;
  }
  return "未知";
}

Result<TotalRecallLearningDetail> build_learning_detail(const std::filesystem::path& config_dir,
                                                        const ReadEpisodeArgs& request) {
  auto events = collect_segment_learning_input(config_dir, request);
  if (!events) return fail(std::move(events.error()));
  const TotalRecallLearningInputStats counted = count_learning_input_stats(*events);

  auto stored = learning_detail::read_stored_learning(config_dir, total_recall_file_stem(request.segment_id));
  if (!stored) return fail(std::move(stored.error()));
  if (stored->empty()) {
    auto related = find_related_candidates_stem(config_dir, request.event_ids, stored->stem);
    if (!related) return fail(std::move(related.error()));
    if (*related) {
      stored = learning_detail::read_stored_learning(config_dir, std::move(**related));
      if (!stored) return fail(std::move(stored.error()));
    }
  }
  learning_detail::StoredLearning& found = *stored;
  const std::optional<StoredLearningRun>& run = found.run;

  TotalRecallLearningDetail detail;
  detail.episode_id = request.segment_id;
  if (run) {
    detail.status = run->status;
  } else {
    detail.status = found.summary || !found.candidates.empty() ? "completed" : "not_started";
  }
  detail.status_label = learning_status_label(detail.status);
  if (found.summary) {
    detail.summary_uri = learning_summary_uri(found.stem);
  } else if (run) {
    detail.summary_uri = run->summary_uri;
  }
  detail.summary = found.summary;
  if (run && !run->steps.empty()) {
    detail.steps = run->steps;
  } else {
    detail.steps = learning_detail::default_steps(counted.events_total, counted.frames_used, found.summary.has_value(),
                                                  !found.candidates.empty(), detail.status);
  }
  if (detail.status == "failed") detail.failure_reason = learning_detail::failure_reason(detail.steps);
  detail.input_stats = run && run->input_stats ? *run->input_stats : counted;
  if (run) {
    detail.run_id = run->run_id;
    detail.agent_run_id = run->agent_run_id;
    detail.provider = run->provider;
    detail.model = run->model;
    detail.duration_ms = run->duration_ms;
    detail.usage = run->usage;
    detail.memory_writes = run->memory_writes;
  }
  detail.candidates = std::move(found.candidates);
  return detail;
}

}  // namespace orvane::total_recall::learning
