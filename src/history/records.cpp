/*
 * Supplies the starting values of history records and wraps the JSON templates in plain functions,
 * so that callers can read and write records without including the field tables.
 */
#include "history/records.h"

#include "core/text.h"
#include "history/records_json.h"

namespace orvane::history {

std::string default_record_type() { return std::string(kVoiceInput); }

TranscriptionOutputSummary summary_only_output_summary(std::string_view text, std::string_view status) {
  TranscriptionOutputSummary summary;
  summary.schema_version = 1;
  // Blank text has nothing to deliver, whatever the status. Otherwise "hi" with status "success"
  // gives "not_attempted", and with any other status, even "processing", "failed".
  if (core::trim_white_space(text).empty()) {
    summary.text_delivery = "not_applicable";
  } else {
    summary.text_delivery = status == "success" ? "not_attempted" : "failed";
  }
  summary.attachment_delivery = "not_applicable";
  summary.send_verification = "unknown";
  summary.detail_state = "summary_only";
  return summary;
}

// Both deliveries start as "pending", unlike in a summary-only record, where attachments are
// "not_applicable" from the start.
TranscriptionOutputSummary new_pending_output_summary() {
  return {.schema_version = 1,
          .attachment_count = 0,
          .text_delivery = "pending",
          .attachment_delivery = "pending",
          .send_verification = "unknown",
          .detail_state = "pending"};
}

Result<TranscriptionStore> read_store(std::string_view text) { return json::read_text<TranscriptionStore>(text); }
Result<TranscriptionRecord> read_record(std::string_view text) { return json::read_text<TranscriptionRecord>(text); }
std::string write_store_pretty(const TranscriptionStore& store) { return json::write_pretty(store); }
std::string write_store_compact(const TranscriptionStore& store) { return json::write_compact(store); }
std::string write_record_compact(const TranscriptionRecord& record) { return json::write_compact(record); }

}  // namespace orvane::history
