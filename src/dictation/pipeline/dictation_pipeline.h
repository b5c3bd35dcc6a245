#pragma once
// The dictation as the recording session hands it its recordings: a stopped
// batch recording goes to the batch pipeline, a streaming one to the
// streaming task.
#include "dictation/dictation_services.h"
#include "recording/recording_app.h"

namespace orvane::dictation {

class DictationPipeline final : public recording::ProcessingPipeline {
 public:
  explicit DictationPipeline(DictationServices& services) : services_(services) {}

  boost::asio::awaitable<Result<void>> run_asr_pipeline(recording::BatchAsrInput input) override;
  // No cloud streaming session is built in yet: the recording's audio is
  // collected until the stop and kept in an error record, so the user can
  // retry it once a provider is available.
  boost::asio::awaitable<void> run_streaming_asr_task(recording::StreamingAsrInput input) override;
  bool recognises(const config::AsrConfig& asr, bool signed_in) override;

 private:
  DictationServices& services_;
};

}  // namespace orvane::dictation
