/*
 * Defines the JSON form of the transcription store and its nested values, one table per type, and
 * instantiates their codecs here. A store holds records, and a record may hold token usage and an
 * output summary. The order of a table is also the order of the field indexes that the key lookup
 * at the end reports, so moving an entry changes both.
 */
#include "history/records_json.h"

#include <tuple>

#include "input/focus_info_json.h"
#include "json/record.h"

// Field tables of the history records, for readers and writers of files that
// embed a record (recovery sidecars, event payloads).
namespace orvane::json {

template <>
struct RecordTraits<history::TokenUsage> {
  using T = history::TokenUsage;
  static constexpr std::string_view name = "TokenUsage";
  // Only credits may be missing; the three counts have no default.
  static constexpr auto fields =
      std::tuple{field("prompt_tokens", &T::prompt_tokens), field("completion_tokens", &T::completion_tokens),
                 field("total_tokens", &T::total_tokens), field("credits", &T::credits, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<history::TranscriptionOutputSummary> {
  using T = history::TranscriptionOutputSummary;
  static constexpr std::string_view name = "TranscriptionOutputSummary";
  // Every key is defaulted, so a partial summary can still be read. One without schema_version
  // gets 0, while the summaries built in records.cpp carry 1.
  static constexpr auto fields = std::tuple{field("schema_version", &T::schema_version, defaulted),
                                            field("attachment_count", &T::attachment_count, defaulted),
                                            field("text_delivery", &T::text_delivery, defaulted),
                                            field("attachment_delivery", &T::attachment_delivery, defaulted),
                                            field("send_verification", &T::send_verification, defaulted),
                                            field("detail_state", &T::detail_state, defaulted)};
};

template <>
struct RecordTraits<history::TranscriptionRecord> {
  using T = history::TranscriptionRecord;
  static constexpr std::string_view name = "TranscriptionRecord";
  // The members of TextVersions and RunMetadata are listed next to the record's own, so they
  // appear flat in the JSON object. The defaults for status and record_type are given as functions
  // and must agree with the initialisers in records.h: a record without a status reads as
  // "success", one without a type as voice input. An empty screenshot_paths list is left out on
  // writing and comes back empty through its default.
  static constexpr auto fields = std::tuple{
      field("id", &T::id),
      field("text", &T::text),
      field("original_text", &T::original_text, omit_when_absent),
      field("normalized_text", &T::normalized_text, omit_when_absent),
      field("ai_corrected_text", &T::ai_corrected_text, omit_when_absent),
      field("ai_token_usage", &T::ai_token_usage, omit_when_absent),
      field("ai_duration_ms", &T::ai_duration_ms, omit_when_absent),
      field("ai_model", &T::ai_model, omit_when_absent),
      field("asr_provider", &T::asr_provider, omit_when_absent),
      field("asr_model", &T::asr_model, omit_when_absent),
      field("asr_duration_ms", &T::asr_duration_ms, omit_when_absent),
      field("timestamp", &T::timestamp),
      field("audio_file", &T::audio_file),
      field("duration_ms", &T::duration_ms),
      field("status", &T::status, defaulted([] { return std::string("success"); })),
      field("error_message", &T::error_message, omit_when_absent),
      field("focus_info", &T::focus_info, omit_when_absent),
      field("record_type", &T::record_type, defaulted([] { return history::default_record_type(); })),
      field("voice_instruction", &T::voice_instruction, omit_when_absent),
      field("screenshot_path", &T::screenshot_path, omit_when_absent),
      field("screenshot_paths", &T::screenshot_paths, defaulted, omit_when_empty),
      field("agent_run_id", &T::agent_run_id, defaulted, omit_when_absent),
      field("output_summary", &T::output_summary, defaulted, omit_when_absent)};
};

template <>
struct RecordTraits<history::TranscriptionStore> {
  using T = history::TranscriptionStore;
  static constexpr std::string_view name = "TranscriptionStore";
  // Neither key has a default, so both belong in every store, even one with an empty record list.
  static constexpr auto fields = std::tuple{field("version", &T::version), field("records", &T::records)};
};

// The codecs the header declares.
template struct RecordCodec<history::TokenUsage>;
// These instantiations must stay below the tables, because a template may not be specialised after
// a use that has already instantiated it. A new type needs its RecordTraits above this block.
template struct RecordCodec<history::TranscriptionOutputSummary>;
template struct RecordCodec<history::TranscriptionRecord>;
template struct RecordCodec<history::TranscriptionStore>;

}  // namespace orvane::json

namespace orvane::history {

// A linear search for an exact, case-sensitive match. The index is the position in the record's
// field table: "id" gives 0, "timestamp" 11 and "output_summary" 22. Inserting a field shifts all
// later indexes, so code that relies on the numbers must change with it.
std::optional<std::size_t> transcription_record_field_from_name(std::string_view key) {
  const auto& keys = json::detail::field_keys<TranscriptionRecord>;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  return std::nullopt;
}

}  // namespace orvane::history
