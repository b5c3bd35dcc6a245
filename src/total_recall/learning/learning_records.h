#pragma once
// The records a Total Recall learning run keeps on disk and shows back: the
// stored run with its usage, input counts, memory writes and progress steps,
// and the light legacy reading of the same file. Plain values; the field
// tables are in learning_records_json.cpp.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::total_recall::learning {

// What the agent run of a learning run consumed.
struct TotalRecallLearningUsage {
  std::uint64_t input_tokens = 0;
  std::uint64_t output_tokens = 0;
  std::uint64_t total_tokens = 0;  // input + output, saturating
  std::optional<double> credits{};
  bool estimated = false;
  std::uint64_t llm_calls = 0;
  std::uint64_t tool_calls = 0;
  std::uint64_t tool_duration_ms = 0;
  bool operator==(const TotalRecallLearningUsage&) const = default;
};

struct TotalRecallLearningInputStats {
  std::uint64_t frames_total = 0;
  std::uint64_t frames_used = 0;  // distinct frames at creation; readable screenshots once read
  std::uint64_t events_total = 0;
  bool operator==(const TotalRecallLearningInputStats&) const = default;
};

// One progress step; status "pending", "in_progress", "completed", "failed" or "skipped".
struct TotalRecallLearningStep {
  std::string title{};
  std::string status{};
  std::optional<std::string> detail{};
  std::optional<std::string> tool{};
  std::optional<std::uint64_t> duration_ms{};
  bool operator==(const TotalRecallLearningStep&) const = default;
};

// Applied writes to one memory address ("memory://dictionary.md", "memory://knowledge/").
struct TotalRecallLearningMemoryWrite {
  std::string target{};
  std::uint64_t count = 0;
  bool operator==(const TotalRecallLearningMemoryWrite&) const = default;
};

// One learning run, one file per key under memory/.total-recall/agent/runs.
struct StoredLearningRun {
  std::string run_id{};  // "learn_" + Unix milliseconds at creation
  std::optional<std::string> agent_run_id{};
  std::string status{};  // "learning", "completed", "failed"; any text is kept
  std::optional<std::string> provider{};
  std::optional<std::string> model{};
  std::optional<std::uint64_t> duration_ms{};  // monotonic, creation to final write
  std::optional<TotalRecallLearningUsage> usage{};
  std::optional<TotalRecallLearningInputStats> input_stats{};
  std::optional<std::string> summary_uri{};
  std::vector<TotalRecallLearningMemoryWrite> memory_writes{};
  std::vector<TotalRecallLearningStep> steps{};
  bool operator==(const StoredLearningRun&) const = default;
};

// The run file as the episode store's one-time migration of the older layout reads it.
struct LegacyLearningInputStats {
  std::uint64_t events_total = 0;
  bool operator==(const LegacyLearningInputStats&) const = default;
};

struct LegacyLearningRun {
  std::optional<std::string> run_id{};
  std::optional<std::string> status{};
  std::optional<std::string> summary_uri{};
  std::optional<LegacyLearningInputStats> input_stats{};
  bool operator==(const LegacyLearningRun&) const = default;
};

}  // namespace orvane::total_recall::learning
