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
  // The cloud streaming session of the recording, its audio kept in the
  // shared capture buffer for the protected record and an undo.
  boost::asio::awaitable<void> run_streaming_asr_task(recording::StreamingAsrInput input) override;
  bool recognises(const config::AsrConfig& asr, bool signed_in) override;

 private:
  DictationServices& services_;
};

}  // namespace orvane::dictation
