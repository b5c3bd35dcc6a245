#pragma once
// The card a dictation that recognised nothing shows: the "asr-error"
// notification with the failure text and the record that keeps the audio
// for a retry, and the "asr-error" event to the windows. The streaming and
// the batch roads show the same card.
#include <boost/asio/awaitable.hpp>

#include <string_view>

#include "dictation/dictation_services.h"

namespace orvane::dictation {

// `road` starts the warning when the card cannot be shown ("[Streaming ASR]").
// `record_id` is empty when no record could be saved.
boost::asio::awaitable<void> show_asr_error_card(DictationServices& services, std::string_view road,
                                                 std::string_view record_id, std::string_view message);

}  // namespace orvane::dictation
