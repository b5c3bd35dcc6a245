#pragma once
// Recognising a stored dictation again, from its WAV in "recordings", with
// the speech service, rules, correction and shaping configured now; the
// outcome replaces the recognition fields of the same history record. A
// history operation: nothing is pasted and the recording state is untouched.
#include <boost/asio/awaitable.hpp>
#include <string>

#include "core/result.h"
#include "dictation/dictation_services.h"

namespace orvane::dictation {

// The source label that stands where a live dictation passes its trigger.
inline constexpr std::string_view kRetrySource = "retry_voice_input";

// Fails when refused (history maintenance), when the record or its audio
// cannot be loaded, when a failure cannot be written, or when recognition
// failed on a record whose status is "success" (kept as it was). A failed
// recognition written into the record ends normally.
boost::asio::awaitable<Result<void>> retry_transcription_task(DictationServices& services, std::string record_id);

}  // namespace orvane::dictation
