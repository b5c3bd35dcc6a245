/*
 * Pairs each event the front end can receive with the shape of its payload. declared_events writes
 * the list out, using the shapes shared with commands, the record shapes of other modules and a
 * few local helpers. event_catalogue builds it on the first call and returns the same constant
 * vector afterwards. Unlike the command signatures, the list is not sorted, so a lookup by name
 * has to scan it.
 */
#include "boundary/event_catalogue.h"

#include "agent/codex/codex_records.h"
#include "agent_records/events_json.h"
#include "boundary/common_shapes.h"
#include "chat/events_json.h"
#include "history/records_json.h"
#include "json/record.h"
#include "total_recall/episodes/episode_json.h"
#include "total_recall/event_json.h"

namespace orvane::boundary {

namespace {

Shape text() { return shape<std::string>(); }
// Optional here means that the key may be missing. The value, when present, is still a string and
// not null.
Member text_member(std::string_view key, bool optional = false) { return {key, text(), optional}; }

// For payloads or members that are always sent but may hold null, which differs from an optional
// member, whose key is absent.
Shape text_or_null() { return or_null(text()); }

// The local model download's progress as the model page follows it.
Shape model_download_status() {
  // All six keys are mandatory. A status without a known progress, message or error sends null for
  // it, so the page can replace its old state with the new one without merging.
  return object({text_member("modelType"),
                 text_member("stage"),
                 {"progress", or_null(shape<double>())},
                 {"message", text_or_null()},
                 {"inProgress", shape<bool>()},
                 {"error", text_or_null()}});
}

// An event without data has the null shape, and a bare text() means the payload is the string
// itself, not an object around it. The names are matched as written, so "audio-devices-changed",
// the full list, and "audio-device-changed", one string or null, are two events. The payload of
// "agent-event" is the AgentEvent shape extended with a mandatory profile and an optional run_id.
// A new payload field has to be declared here as well as where the event is sent.
std::vector<EventSignature> declared_events() {
  return {
      {"backend-ready", null_shape()},
      {"auth-expired", null_shape()},
      {"analytics-success", object({text_member("event_name")})},
      {"analytics-failed", object({text_member("event_name"), text_member("error")})},
      {"recording-status-changed", recording_status()},
      {"recording-mode-changed", one_of({"none", "press-hold", "toggle"})},
      {"active-function-changed", object({{"function", one_of({"input", "assistant"})}, {"aiEnabled", shape<bool>()}})},
      {"recording-warning", null_shape()},
      {"recording-limit-reached", null_shape()},
      {"real-time-volume", object({text_member("device_id"), {"rms_level", shape<double>()}})},
      {"recording-error", text()},
      // A start refused while the assistant waits for the answer on its card.
      {"recording-start-refused", one_of({"awaiting_approval"})},
      // The overlay's live text and its processing state.
      {"partial-text", text()},
      {"status-change", text()},
      {"asr-error", text()},
      {"microphone-error", text()},
      {"audio-devices-changed", list_of(audio_device())},
      {"audio-device-changed", or_null(text())},
      {"audio-device-fallback", text()},
      {"audio-stream-error", text()},
      {"microphone-low-volume", text()},
      {"audio-device-disconnected", null_shape()},
      {"audio-device-auto-reverted", text()},
      {"transcription-added", shape<history::TranscriptionRecord>()},
      {"transcription-updated", shape<history::TranscriptionRecord>()},
      {"transcription-saved", text()},
      {"transcriptions-changed", null_shape()},
      {"agent-event", with_members(shape<agent::AgentEvent>(),
                                   {{"profile", shape<agent::AgentProfile>()}, {"run_id", text(), true}})},
      {"agent-cancel-requested", null_shape()},
      {"chat-event", shape<chat::ChatEvent>()},
      // A voice run's card is no longer pending (answered, withdrawn or left unanswered).
      {"agent-approval-resolved", object({text_member("approvalId")})},
      {"memory-changed",
       object({{"scope", one_of({"memory", "knowledge", "style", "dictionary"}), true},
               {"assetsChanged", shape<bool>(), true},
               {"knowledgeChanged", shape<bool>(), true}})},
      {"skills-changed", null_shape()},
      {"model-download-status", model_download_status()},
      {"model-download-completed", object({text_member("modelType")})},
      {"model-warmup-started", null_shape()},
      {"model-warmup-completed", null_shape()},
      {"model-warmup-failed", text()},
      {"update-download-progress", object({{"chunkLength", shape<double>()}, {"contentLength", or_null(shape<double>())}})},
      {"local-codex-login-started", shape<agent::codex::CodexLoginStart>()},
      {"total-recall-updated", shape<total_recall::TotalRecallStats>()},
      {"total-recall-event-added", shape<total_recall::TotalRecallEvent>()},
      {"total-recall-episode-updated", shape<total_recall::EpisodeUpdatePayload>()},
      // The notification cards, sent to the notification window alone.
      {"show-warning-notification", null_shape()},
      {"show-ended-notification", null_shape()},
      {"show-device-error-notification", null_shape()},
      {"show-permission-required-notification", null_shape()},
      {"show-microphone-permission-required-notification", null_shape()},
      {"show-asr-not-configured-notification", null_shape()},
      {"show-llm-not-configured-notification", null_shape()},
      {"show-task-busy", null_shape()},
      {"show-microphone-error-notification", text()},
      {"show-asr-error-notification", text()},
      {"show-llm-error-notification", text()},
      {"show-agent-notify-notification", text()},
      {"show-agent-notify-warning-notification", text()},
      {"show-agent-notify-error-notification", text()},
      {"show-agent-approval-notification", text()},
      // An Escape while the voice run's card waits: the approval id of the card it declines.
      {"agent-approval-escape", text()},
      {"deep-link://new-url", list_of(text())},
  };
}

}  // namespace

const std::vector<EventSignature>& event_catalogue() {
  // Built once, on the first call, even when several threads arrive together; later calls only
  // read it. Entries keep the order in which they are declared.
  static const std::vector<EventSignature> events = declared_events();
  return events;
}

}  // namespace orvane::boundary
