#include "total_recall/learning/learning_records_json.h"

#include "json/record.h"

namespace orvane::json {

namespace learning = total_recall::learning;

// Read failures name the records as the stored files' producer spelled them
// ("struct RadorAdezedUdodadizUsage"); `name` stays ours for the front end.
template <>
struct RecordTraits<learning::TotalRecallLearningUsage> {
  using T = learning::TotalRecallLearningUsage;
  static constexpr std::string_view name = "TotalRecallLearningUsage";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizUsage";
  static constexpr auto fields = std::tuple{field("input_tokens", &T::input_tokens),
                                            field("output_tokens", &T::output_tokens),
                                            field("total_tokens", &T::total_tokens),
                                            field("credits", &T::credits, defaulted, omit_when_absent),
                                            field("estimated", &T::estimated, defaulted),
                                            field("llm_calls", &T::llm_calls, defaulted),
                                            field("tool_calls", &T::tool_calls, defaulted),
                                            field("tool_duration_ms", &T::tool_duration_ms, defaulted)};
};

template <>
struct RecordTraits<learning::TotalRecallLearningInputStats> {
  using T = learning::TotalRecallLearningInputStats;
  static constexpr std::string_view name = "TotalRecallLearningInputStats";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizInputStats";
  static constexpr auto fields = std::tuple{field("frames_total", &T::frames_total),
                                            field("frames_used", &T::frames_used),
                                            field("events_total", &T::events_total)};
};

template <>
struct RecordTraits<learning::TotalRecallLearningStep> {
  using T = learning::TotalRecallLearningStep;
  static constexpr std::string_view name = "TotalRecallLearningStep";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizStep";
  static constexpr auto fields = std::tuple{field("title", &T::title),
                                            field("status", &T::status),
                                            field("detail", &T::detail, omit_when_absent),
                                            field("tool", &T::tool, omit_when_absent),
                                            field("duration_ms", &T::duration_ms, omit_when_absent)};
};

template <>
struct RecordTraits<learning::TotalRecallLearningMemoryWrite> {
  using T = learning::TotalRecallLearningMemoryWrite;
  static constexpr std::string_view name = "TotalRecallLearningMemoryWrite";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizMemoryWrite";
  static constexpr auto fields = std::tuple{field("target", &T::target), field("count", &T::count)};
};

template <>
struct RecordTraits<learning::StoredLearningRun> {
  using T = learning::StoredLearningRun;
  static constexpr std::string_view name = "StoredLearningRun";
  static constexpr auto fields = std::tuple{field("run_id", &T::run_id),
                                            field("agent_run_id", &T::agent_run_id, omit_when_absent),
                                            field("status", &T::status),
                                            field("provider", &T::provider, omit_when_absent),
                                            field("model", &T::model, omit_when_absent),
                                            field("duration_ms", &T::duration_ms, omit_when_absent),
                                            field("usage", &T::usage, omit_when_absent),
                                            field("input_stats", &T::input_stats, omit_when_absent),
                                            field("summary_uri", &T::summary_uri, omit_when_absent),
                                            field("memory_writes", &T::memory_writes, defaulted),
                                            field("steps", &T::steps, defaulted)};
};

template <>
struct RecordTraits<learning::LegacyLearningInputStats> {
  using T = learning::LegacyLearningInputStats;
  static constexpr std::string_view name = "LegacyLearningInputStats";
  static constexpr auto fields = std::tuple{field("events_total", &T::events_total, defaulted)};
};

template <>
struct RecordTraits<learning::LegacyLearningRun> {
  using T = learning::LegacyLearningRun;
  static constexpr std::string_view name = "LegacyLearningRun";
  static constexpr auto fields = std::tuple{field("run_id", &T::run_id, omit_when_absent),
                                            field("status", &T::status, omit_when_absent),
                                            field("summary_uri", &T::summary_uri, omit_when_absent),
                                            field("input_stats", &T::input_stats, omit_when_absent)};
};

template <>
struct RecordTraits<learning::TotalRecallLearningCandidate> {
  using T = learning::TotalRecallLearningCandidate;
  static constexpr std::string_view name = "TotalRecallLearningCandidate";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizCandidate";
  static constexpr auto fields = std::tuple{field("type", &T::type),
                                            field("subject", &T::subject, omit_when_absent),
                                            field("claim", &T::claim, omit_when_absent),
                                            field("normalized_value", &T::normalized_value, omit_when_absent),
                                            field("evidence_ids", &T::evidence_ids, defaulted),
                                            field("episode_id", &T::episode_id, omit_when_absent),
                                            field("source_role", &T::source_role, omit_when_absent),
                                            field("confidence", &T::confidence, omit_when_absent),
                                            field("risk", &T::risk, omit_when_absent),
                                            field("reason", &T::reason, omit_when_absent),
                                            field("status", &T::status, defaulted),
                                            field("target_document", &T::target_document, omit_when_absent),
                                            field("new_content", &T::new_content, omit_when_absent),
                                            field("title", &T::title, omit_when_absent),
                                            field("section_title", &T::section_title, omit_when_absent),
                                            field("description", &T::description, omit_when_absent),
                                            field("backup_path", &T::backup_path, omit_when_absent),
                                            field("content_chars", &T::content_chars, omit_when_absent)};
};

template <>
struct RecordTraits<learning::CandidateDraft> {
  using T = learning::CandidateDraft;
  static constexpr std::string_view name = "CandidateDraft";
  static constexpr auto fields = std::tuple{field("candidates", &T::candidates, defaulted)};
};

template <>
struct RecordTraits<learning::TotalRecallLearningDetail> {
  using T = learning::TotalRecallLearningDetail;
  static constexpr std::string_view name = "TotalRecallLearningDetail";
  static constexpr std::string_view message_name = "RadorAdezedUdodadizDetail";
  static constexpr auto fields = std::tuple{field("episode_id", &T::episode_id),
                                            field("status", &T::status),
                                            field("status_label", &T::status_label),
                                            field("failure_reason", &T::failure_reason, omit_when_absent),
                                            field("run_id", &T::run_id, omit_when_absent),
                                            field("agent_run_id", &T::agent_run_id, omit_when_absent),
                                            field("provider", &T::provider, omit_when_absent),
                                            field("model", &T::model, omit_when_absent),
                                            field("duration_ms", &T::duration_ms, omit_when_absent),
                                            field("usage", &T::usage, omit_when_absent),
                                            field("input_stats", &T::input_stats),
                                            field("summary_uri", &T::summary_uri, omit_when_absent),
                                            field("summary", &T::summary, omit_when_absent),
                                            field("candidates", &T::candidates, defaulted),
                                            field("memory_writes", &T::memory_writes, defaulted),
                                            field("steps", &T::steps, defaulted)};
};

template struct RecordCodec<learning::TotalRecallLearningUsage>;
template struct RecordCodec<learning::TotalRecallLearningInputStats>;
template struct RecordCodec<learning::TotalRecallLearningStep>;
template struct RecordCodec<learning::TotalRecallLearningMemoryWrite>;
template struct RecordCodec<learning::StoredLearningRun>;
template struct RecordCodec<learning::LegacyLearningInputStats>;
template struct RecordCodec<learning::LegacyLearningRun>;
template struct RecordCodec<learning::TotalRecallLearningCandidate>;
template struct RecordCodec<learning::CandidateDraft>;
template struct RecordCodec<learning::TotalRecallLearningDetail>;

}  // namespace orvane::json
