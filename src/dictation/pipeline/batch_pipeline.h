#pragma once
// The recognition of one finished recording of a non-streaming provider:
// hardware silence is caught before any provider is asked, credentials are
// checked, then the provider's batch transcriber or the local model runs
// (recordings of 61 s and more in chunks of 60 s, at most three at once),
// and the text goes to the result handler. A failed recognition keeps the
// audio in an error record of the history for a later retry.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"
#include "dictation/dictation_services.h"
#include "recording/recording_app.h"

namespace orvane::dictation {

// Fails only when the local model cannot be started, take the audio, or
// close; the caller then logs, finalises the pending record and resets.
// Recognition failures, time-outs and missing credentials end in success.
boost::asio::awaitable<Result<void>> run_asr_pipeline(DictationServices& services, recording::BatchAsrInput input);

}  // namespace orvane::dictation
