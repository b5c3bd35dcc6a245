#pragma once
// "transcription-added" / "transcription-updated" with one record as payload;
// "transcriptions-changed" (no payload) when records went away, so that a
// page showing them reloads the store.
#include <string_view>

#include "core/events.h"
#include "history/records.h"

namespace orvane::history {

inline constexpr std::string_view kTranscriptionAdded = "transcription-added";
inline constexpr std::string_view kTranscriptionUpdated = "transcription-updated";
inline constexpr std::string_view kTranscriptionsChanged = "transcriptions-changed";

// `main_window_events` is null while no main window exists; then nothing is
// sent. A failed emission is ignored.
void emit_record_event(core::EventBus* main_window_events, std::string_view event_name,
                       const TranscriptionRecord& record);

}  // namespace orvane::history
