/*
 * Sends one record to the main window's event bus, with the compact JSON payload built inside the
 * callback given to emit.
 */
#include "history/history_events.h"

namespace orvane::history {

void emit_record_event(core::EventBus* main_window_events, std::string_view event_name,
                       const TranscriptionRecord& record) {
  if (!main_window_events) return;
  (void)main_window_events->emit(std::nullopt, event_name,
                                 [&]() -> Result<std::string> { return write_record_compact(record); });
}

}  // namespace orvane::history
