#pragma once
// The transcription history's records: the whole transcriptions.json file
// (TranscriptionStore) and its parts. Plain values; the field tables in
// records.cpp drive the strict readers and the pretty/compact writers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "input/focus_info.h"

namespace orvane::history {

inline constexpr std::string_view kStoreVersion = "1.0";
inline constexpr std::string_view kVoiceInput = "voice_input";
inline constexpr std::string_view kVoiceAssistant = "voice_assistant";

// The history form of a correction call's usage.
struct TokenUsage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
  std::optional<double> credits;  // a non-finite value is written as null
  bool operator==(const TokenUsage&) const = default;
};

// The field groups a record shares with every request that fills one. A
// record and each request inherit them, so the fields keep their names and
// one assignment of the group copies all of them.
//
// The dictated text before rules and correction changed it.
struct TextVersions {
  std::optional<std::string> original_text;
  std::optional<std::string> normalized_text;
  std::optional<std::string> ai_corrected_text;
  bool operator==(const TextVersions&) const = default;
};

// What recognition and correction used and how long they took.
struct RunMetadata {
  std::optional<TokenUsage> ai_token_usage;
  std::optional<std::uint64_t> ai_duration_ms;
  std::optional<std::string> ai_model;
  std::optional<std::string> asr_provider;
  std::optional<std::string> asr_model;
  std::optional<std::uint64_t> asr_duration_ms;
  bool operator==(const RunMetadata&) const = default;
};

struct TranscriptionOutputSummary {
  std::uint8_t schema_version = 0;
  std::uint32_t attachment_count = 0;
  std::string text_delivery;
  std::string attachment_delivery;
  std::string send_verification;
  std::string detail_state;  // "pending", "available", "unavailable", "summary_only"
  bool operator==(const TranscriptionOutputSummary&) const = default;
};

// Written in the field order of records_json.h: id, text, the two groups, then the rest.
struct TranscriptionRecord : TextVersions, RunMetadata {
  std::string id;
  std::string text;
  std::int64_t timestamp = 0;  // Unix time, whole seconds
  std::string audio_file;      // "recordings/<name>.wav", relative to the configuration directory
  std::uint32_t duration_ms = 0;
  std::string status = "success";  // "success", "processing", "empty", "error", "cancelled"
  std::optional<std::string> error_message;
  std::optional<input::FocusInfo> focus_info;
  std::string record_type = std::string(kVoiceInput);
  std::optional<std::string> voice_instruction;
  std::optional<std::string> screenshot_path;
  std::vector<std::string> screenshot_paths;
  std::optional<std::string> agent_run_id;
  std::optional<TranscriptionOutputSummary> output_summary;
  bool operator==(const TranscriptionRecord&) const = default;
};

// Records newest first.
struct TranscriptionStore {
  std::string version = std::string(kStoreVersion);
  std::vector<TranscriptionRecord> records;
  bool operator==(const TranscriptionStore&) const = default;
};

// The record type of a new record when none is given.
std::string default_record_type();

// The summary of a record without multimodal output.
TranscriptionOutputSummary summary_only_output_summary(std::string_view text, std::string_view status);
// The summary of a voice-assistant record whose output is still being produced.
TranscriptionOutputSummary new_pending_output_summary();

// Strict readers (the whole text must be the one value) and the two writers.
Result<TranscriptionStore> read_store(std::string_view text);
Result<TranscriptionRecord> read_record(std::string_view text);
std::string write_store_pretty(const TranscriptionStore& store);
std::string write_store_compact(const TranscriptionStore& store);
std::string write_record_compact(const TranscriptionRecord& record);

// Key recognition of the record reader: the field index in declaration order
// (0..22), or none for a key that is skipped.
std::optional<std::size_t> transcription_record_field_from_name(std::string_view key);

}  // namespace orvane::history
