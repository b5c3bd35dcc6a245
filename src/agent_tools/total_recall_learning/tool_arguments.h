#pragma once
// The arguments of the Total Recall tools, read strictly from the model's
// JSON: an object (members met in byte order of their keys, unknown keys
// skipped) or an array in field order. No value is coerced; optional fields
// take "not given" when absent or null, lists an empty list when absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "agent_records/run_records.h"
#include "agent_records/run_records_json.h"
#include "core/result.h"
#include "json/read_write.h"
#include "json/record.h"
#include "total_recall/learning/learning_input.h"

namespace orvane::agent {

using total_recall::learning::ReadEpisodeArgs;

struct LoadArgs {
  std::optional<std::string> reason;
  std::optional<MachineWordCount> max_images;
  std::optional<MachineWordCount> cursor;
};

struct TotalRecallContextArgs {
  std::string mode;
  std::optional<std::string> date;
  std::optional<std::string> app;
  std::optional<std::string> query;
  std::optional<MachineWordCount> limit;
  std::optional<std::string> episode_id;
  std::optional<bool> include_summary;
  std::optional<bool> include_events;
  std::optional<MachineWordCount> max_events;
  std::optional<bool> include_images;
  std::optional<MachineWordCount> max_images;
};

struct ReadMemoryDocumentArgs {
  std::string document;
};

struct ReadKnowledgeNoteArgs {
  std::string target_document;
};

struct WriteEpisodeSummaryArgs {
  std::string segment_id;
  std::string run_id;
  std::string summary;
};

struct LearnDictionaryOpArgs {
  std::string type;
  std::optional<std::string> term;
  std::optional<std::string> from;
  std::optional<std::string> to;
  std::vector<std::string> evidence_ids;
  std::optional<float> confidence;
  std::optional<std::string> risk;
  std::optional<std::string> reason;
};

struct LearnDictionaryArgs {
  std::string segment_id;
  std::vector<LearnDictionaryOpArgs> ops;
  std::optional<std::string> new_content;
  std::vector<std::string> evidence_ids;
  std::optional<float> confidence;
  std::optional<std::string> risk;
  std::optional<std::string> reason;
};

struct UpdateKnowledgeNoteArgs {
  std::string segment_id;
  std::string target_document;
  std::optional<std::string> matched_title;
  std::string mode;
  std::optional<std::string> append_content;
  std::optional<std::string> new_content;
  std::vector<std::string> evidence_ids;
  std::optional<float> confidence;
  std::optional<std::string> risk;
  std::optional<std::string> reason;
};

// The record, or the reader's failure text ("invalid type: null, expected
// struct ReadEpisodeArgs", "missing field `mode`", ...).
template <class Args>
Result<Args> read_tool_arguments(const json::Value& arguments) {
  return json::read_value<Args>(arguments);
}

// A learning tool's failure for unreadable arguments: "Invalid <tool> arguments: <text>".
std::string invalid_tool_arguments(std::string_view tool, std::string_view reason);

}  // namespace orvane::agent

namespace orvane::json {

// Every optional field is `defaulted`, so a short array leaves it not given.
template <>
struct RecordTraits<agent::LoadArgs> {
  using T = agent::LoadArgs;
  static constexpr std::string_view name = "LoadArgs";
  static constexpr auto fields =
      std::tuple{field("reason", &T::reason, defaulted), field("max_images", &T::max_images, defaulted),
                 field("cursor", &T::cursor, defaulted)};
};

template <>
struct RecordTraits<agent::TotalRecallContextArgs> {
  using T = agent::TotalRecallContextArgs;
  static constexpr std::string_view name = "TotalRecallContextArgs";
  static constexpr auto fields = std::tuple{field("mode", &T::mode),
                                            field("date", &T::date, defaulted),
                                            field("app", &T::app, defaulted),
                                            field("query", &T::query, defaulted),
                                            field("limit", &T::limit, defaulted),
                                            field("episode_id", &T::episode_id, defaulted),
                                            field("include_summary", &T::include_summary, defaulted),
                                            field("include_events", &T::include_events, defaulted),
                                            field("max_events", &T::max_events, defaulted),
                                            field("include_images", &T::include_images, defaulted),
                                            field("max_images", &T::max_images, defaulted)};
};

template <>
struct RecordTraits<agent::ReadEpisodeArgs> {
  using T = agent::ReadEpisodeArgs;
  static constexpr std::string_view name = "ReadEpisodeArgs";
  static constexpr auto fields = std::tuple{field("segment_id", &T::segment_id), field("start_ms", &T::start_ms),
                                            field("end_ms", &T::end_ms), field("event_ids", &T::event_ids, defaulted)};
};

template <>
struct RecordTraits<agent::ReadMemoryDocumentArgs> {
  static constexpr std::string_view name = "ReadMemoryDocumentArgs";
  static constexpr auto fields = std::tuple{field("document", &agent::ReadMemoryDocumentArgs::document)};
};

template <>
struct RecordTraits<agent::ReadKnowledgeNoteArgs> {
  static constexpr std::string_view name = "ReadKnowledgeNoteArgs";
  static constexpr auto fields = std::tuple{field("target_document", &agent::ReadKnowledgeNoteArgs::target_document)};
};

template <>
struct RecordTraits<agent::WriteEpisodeSummaryArgs> {
  using T = agent::WriteEpisodeSummaryArgs;
  static constexpr std::string_view name = "WriteEpisodeSummaryArgs";
  static constexpr auto fields =
      std::tuple{field("segment_id", &T::segment_id), field("run_id", &T::run_id), field("summary", &T::summary)};
};

template <>
struct RecordTraits<agent::LearnDictionaryOpArgs> {
  using T = agent::LearnDictionaryOpArgs;
  static constexpr std::string_view name = "LearnDictionaryOpArgs";
  static constexpr auto fields = std::tuple{field("type", &T::type),
                                            field("term", &T::term, defaulted),
                                            field("from", &T::from, defaulted),
                                            field("to", &T::to, defaulted),
                                            field("evidence_ids", &T::evidence_ids, defaulted),
                                            field("confidence", &T::confidence, defaulted),
                                            field("risk", &T::risk, defaulted),
                                            field("reason", &T::reason, defaulted)};
};

template <>
struct RecordTraits<agent::LearnDictionaryArgs> {
  using T = agent::LearnDictionaryArgs;
  static constexpr std::string_view name = "LearnDictionaryArgs";
  static constexpr auto fields = std::tuple{field("segment_id", &T::segment_id),
                                            field("ops", &T::ops, defaulted),
                                            field("new_content", &T::new_content, defaulted),
                                            field("evidence_ids", &T::evidence_ids, defaulted),
                                            field("confidence", &T::confidence, defaulted),
                                            field("risk", &T::risk, defaulted),
                                            field("reason", &T::reason, defaulted)};
};

template <>
struct RecordTraits<agent::UpdateKnowledgeNoteArgs> {
  using T = agent::UpdateKnowledgeNoteArgs;
  static constexpr std::string_view name = "UpdateKnowledgeNoteArgs";
  static constexpr auto fields = std::tuple{field("segment_id", &T::segment_id),
                                            field("target_document", &T::target_document),
                                            field("matched_title", &T::matched_title, defaulted),
                                            field("mode", &T::mode),
                                            field("append_content", &T::append_content, defaulted),
                                            field("new_content", &T::new_content, defaulted),
                                            field("evidence_ids", &T::evidence_ids, defaulted),
                                            field("confidence", &T::confidence, defaulted),
                                            field("risk", &T::risk, defaulted),
                                            field("reason", &T::reason, defaulted)};
};

}  // namespace orvane::json
