#include "dictation/pipeline/asr_error_card.h"

#include <nlohmann/json.hpp>

#include "core/events.h"
#include "dictation/log_target.h"
#include "log/log.h"
#include "recording/recording_app.h"

namespace orvane::dictation {

boost::asio::awaitable<void> show_asr_error_card(DictationServices& services, std::string_view road,
                                                 std::string_view record_id, std::string_view message) {
  const std::string detail = nlohmann::json{{"recordId", record_id}, {"errorMessage", message}}.dump();
  if (auto shown = co_await services.ui.present_notification("asr-error", detail); !shown)
    log::warn(kLogTarget, "{} Failed to show error notification: {}", road, shown.error());
  (void)core::emit_event_str(services.events, "asr-error", message);
}

}  // namespace orvane::dictation
