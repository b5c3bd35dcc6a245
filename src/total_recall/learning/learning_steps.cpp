/*
 * Turns counters and statuses into the list of progress steps, in a fixed order. Nothing is
 * carried over from one list to the next, so note_masked_values has to be applied again to each
 * newly built list. It finds its step by the tool name, which must stay the same in both
 * functions.
 */
#include "total_recall/learning/learning_steps.h"

#include <fmt/format.h>

namespace orvane::total_recall::learning {

namespace learning_steps {

// The model and artifacts steps share one failure text, so it is given out only for the status
// "failed"; the step that did not fail gets nothing here.
std::optional<std::string> failure_detail(std::string_view status, const std::optional<std::string_view>& text) {
  if (status == "failed" && text) return std::string(*text);
  return std::nullopt;
}

std::string submitted_detail(const LearningStepsState& state) {
  std::string detail = fmt::format("向视觉模型提交 {} 张图片", state.submitted_images);
  if (state.images_left_out > 0) {
    detail += fmt::format("（模型上下文容量不足，另有 {} 张未提交）", state.images_left_out);
  }
  return detail;
}

}  // namespace learning_steps

std::vector<TotalRecallLearningStep> vision_memory_learning_steps(const LearningStepsState& state) {
  using learning_steps::failure_detail;
  std::vector<TotalRecallLearningStep> steps;
  steps.reserve(5);
  steps.push_back({"构建 Episode", "completed",
                   fmt::format("{} 张截图，去重后 {} 张有效图", state.frames_total, state.frames_used), "episode_builder",
                   std::nullopt});
  steps.push_back({state.retry ? "重试学习" : "直接学习", "completed", "用户在全面回忆详情中触发学习执行", std::nullopt,
                   std::nullopt});
  // Without a failure this step falls back to the count of submitted images, whereas the artifacts
  // step below is left with no detail.
  steps.push_back({"调用记忆学习模型", std::string(state.vision_status),
                   failure_detail(state.vision_status, state.failure_text)
                       .value_or(learning_steps::submitted_detail(state)),
                   "vision_memory_learning", std::nullopt});
  steps.push_back({"写入总结与长期记忆候选", std::string(state.artifacts_status),
                   failure_detail(state.artifacts_status, state.failure_text), "write_learning_artifacts",
                   std::nullopt});
  steps.push_back(
      {"写入长期记忆", "pending", "等待合格候选写入长期记忆", "memory_signal_engine", std::nullopt});
  return steps;
}

void note_masked_values(std::vector<TotalRecallLearningStep>& steps, std::size_t masked, bool summary_refused) {
  std::string detail;
  if (masked > 0) detail = fmt::format("已隐藏 {} 处疑似密码或密钥的值，其余内容已写入", masked);
  // Both facts share one line: with 2 masked values and a refused summary, the two clauses are
  // joined by "；"; with the refusal alone there is no separator.
  if (summary_refused) detail += std::string(detail.empty() ? "" : "；") + "summary 只有疑似密码或密钥，未写入";
  // With nothing to tell, the step keeps the detail it was built with; otherwise that detail, a
  // failure text included, is replaced.
  if (detail.empty()) return;
  for (TotalRecallLearningStep& step : steps) {
    if (step.tool == "write_learning_artifacts") step.detail = detail;
  }
}

}  // namespace orvane::total_recall::learning
