#pragma once
// The learning detail of one segment or episode, as the detail and run
// commands return it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "total_recall/learning/candidate_records.h"
#include "total_recall/learning/learning_records.h"

namespace orvane::total_recall::learning {

struct TotalRecallLearningDetail {
  std::string episode_id{};
  std::string status{};        // "not_started", "completed", or the stored run's status
  std::string status_label{};  // Chinese
  std::optional<std::string> failure_reason{};
  std::optional<std::string> run_id{};  // present exactly when a stored run was found
  std::optional<std::string> agent_run_id{};
  std::optional<std::string> provider{};
  std::optional<std::string> model{};
  std::optional<std::uint64_t> duration_ms{};
  std::optional<TotalRecallLearningUsage> usage{};
  TotalRecallLearningInputStats input_stats{};
  std::optional<std::string> summary_uri{};
  std::optional<std::string> summary{};
  std::vector<TotalRecallLearningCandidate> candidates{};
  std::vector<TotalRecallLearningMemoryWrite> memory_writes{};
  std::vector<TotalRecallLearningStep> steps{};
  bool operator==(const TotalRecallLearningDetail&) const = default;
};

}  // namespace orvane::total_recall::learning
