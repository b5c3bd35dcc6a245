#pragma once
// Commands of the speech settings page.
#include "app/ipc/config_argument.h"
#include "app/ipc/typed_command.h"

namespace orvane::app::ipc {

struct SpeechTestArgs {
  ConfigArgument config;
  static constexpr auto fields() { return std::tuple{arg_field("config", &SpeechTestArgs::config)}; }
};

// The speech performance test with the configuration the page hands in; the
// answer is the result record's JSON text, which the page parses.
Task<std::string> test_asr_performance(CommandCall call, SpeechTestArgs args);
// The clip the speed test recognises, as a whole WAV file for the page to play.
Result<Answer<Bytes>> get_test_audio(CommandCall& call);

}  // namespace orvane::app::ipc
