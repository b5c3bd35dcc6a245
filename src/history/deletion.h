#pragma once
// Removing history: one record with every file that belongs to it, or the
// whole history. Both take the history store lock themselves.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/record_codec.h"

namespace orvane::history {

struct HistoryClearResult {
  bool partial_success = false;
  std::vector<std::string> failed_scopes;  // "recordings", "screenshots", "agent_runs", "generated_outputs"
};

// An unknown id succeeds and changes nothing.
Result<void> delete_transcription_record(const std::filesystem::path& config_dir, std::string_view id);
Result<HistoryClearResult> recordings_maintenance(const std::filesystem::path& config_dir);

std::string write_clear_result(const HistoryClearResult& result);

}  // namespace orvane::history

// Their JSON, compiled once in the .cpp.
namespace orvane::json {
template <>
struct Codec<history::HistoryClearResult> : RecordCodec<history::HistoryClearResult> {};
extern template struct RecordCodec<history::HistoryClearResult>;
}  // namespace orvane::json
