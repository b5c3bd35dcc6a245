#pragma once
// Finalising a voice-assistant record when its run ends: the final text,
// status and run metadata, and the multimodal output published into the
// output history just before the record write (rolled back if it fails).
#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

#include "core/result.h"
#include "history/output/manifest.h"
#include "history/records.h"

namespace orvane::history {

// The run metadata replaces the record's only where it is given.
struct VoiceAssistantFinalization : RunMetadata {
  std::string record_id;
  std::string text;
  std::string status;
  std::optional<std::string> error_message;
  std::optional<std::string> screenshot_path;
  std::optional<std::string> agent_run_id;
  std::optional<OutputHistoryInput> output;
};

// The record as written; none when it was already final and nothing changed.
boost::asio::awaitable<Result<std::optional<TranscriptionRecord>>> stage_output_history_task(
    VoiceAssistantFinalization input, KnowledgeInspector inspect_knowledge);

}  // namespace orvane::history
