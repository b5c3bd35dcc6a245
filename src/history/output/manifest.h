#pragma once
// The output history of voice-assistant records: one folder per record under
// "history_outputs" holding manifest.json and the kept asset files. Outputs
// are staged in a private folder, published under the record id just before
// the record write, rolled back when that write fails, and swept at start-up
// when no record keeps them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "history/output/attachments.h"
#include "history/records.h"

namespace orvane::history {

inline constexpr std::size_t kMaxOutputAttachments = 10;
inline constexpr std::size_t kMaxManifestBytes = 1'048'576;

// What an output said and how it was delivered: the same in the output's
// input, its stored manifest and the detail view (asset_verification.h).
struct OutputDelivery {
  std::string generated_text;
  std::string output_mode;
  std::string text_delivery;
  std::string attachment_delivery;
  std::string send_verification;
  std::optional<std::string> user_notice;
};

struct StoredOutputManifest : OutputDelivery {
  std::uint8_t schema_version = 1;
  std::string record_id;
  std::vector<StoredOutputAttachment> attachments;
};

struct OutputHistoryInput : OutputDelivery {
  std::vector<OutputAttachmentInput> attachments;
};

// A staged output; dropping it removes its staging folder (errors ignored).
class StagedOutputHistory {
 public:
  StagedOutputHistory(std::filesystem::path dir, TranscriptionOutputSummary summary);
  StagedOutputHistory(StagedOutputHistory&& other) noexcept;
  StagedOutputHistory& operator=(StagedOutputHistory&& other) noexcept;
  ~StagedOutputHistory();

  const std::filesystem::path& dir() const { return dir_; }
  const TranscriptionOutputSummary& summary() const { return summary_; }

 private:
  void remove_dir();

  std::filesystem::path dir_;
  TranscriptionOutputSummary summary_;
};

Result<TranscriptionRecord> find_transcription_record(const std::filesystem::path& config_dir,
                                                      std::string_view record_id);
// None when the record has no output folder.
Result<std::optional<StoredOutputManifest>> read_output_manifest(const std::filesystem::path& config_dir,
                                                                 std::string_view record_id);
Result<StagedOutputHistory> stage_output_history(const std::filesystem::path& config_dir, std::string_view record_id,
                                                 const OutputHistoryInput& input,
                                                 const KnowledgeInspector& inspect_knowledge);
Result<void> publish_output_history(const std::filesystem::path& config_dir, std::string_view record_id,
                                    const StagedOutputHistory& staged);
void discard_staged_output_history(StagedOutputHistory staged);
// The number of root entries removed.
Result<std::size_t> sweep_output_history(const std::filesystem::path& config_dir,
                                         const std::vector<TranscriptionRecord>& records);
Result<std::size_t> cleanup_output_history_at_startup();
TranscriptionOutputSummary new_output_history_entry(const OutputHistoryInput& input, std::string_view detail_state);

std::string write_manifest_pretty(const StoredOutputManifest& manifest);
Result<StoredOutputManifest> read_manifest_text(std::string_view text);

}  // namespace orvane::history
