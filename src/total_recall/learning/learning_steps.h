#pragma once
// The five progress steps of a learning run, rebuilt from a few values at each
// write of its record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

struct LearningStepsState {
  std::uint64_t frames_total = 0;
  std::uint64_t frames_used = 0;
  std::uint64_t submitted_images = 0;
  std::uint64_t images_left_out = 0;  // readable frames the model's window had no room for
  std::string_view vision_status;     // the model step's status
  std::string_view artifacts_status;  // the summary and candidates step's status
  std::optional<std::string_view> failure_text{};  // shown on a "failed" model or artifacts step
  bool retry = false;
};

std::vector<TotalRecallLearningStep> vision_memory_learning_steps(const LearningStepsState& state);

// The one line of the summary and candidates step that tells what was
// masked, and that a summary of nothing but secret values was not written.
void note_masked_values(std::vector<TotalRecallLearningStep>& steps, std::size_t masked, bool summary_refused);

}  // namespace orvane::total_recall::learning
