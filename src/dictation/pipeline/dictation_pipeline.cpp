/*
 * Passes recordings from the recording session on to the free functions of the batch and streaming
 * pipelines. A batch recording goes straight through; a streaming one is first wrapped in a
 * callable that opens its session when the task calls it.
 */
#include "dictation/pipeline/dictation_pipeline.h"

#include "asr/speech_providers.h"
#include "dictation/pipeline/batch_pipeline.h"
#include "dictation/pipeline/streaming_task.h"
#include "recording/streaming/streaming_session.h"
#include "state/app_state.h"

namespace orvane::dictation {

boost::asio::awaitable<Result<void>> DictationPipeline::run_asr_pipeline(recording::BatchAsrInput input) {
  co_return co_await dictation::run_asr_pipeline(services_, std::move(input));
}

boost::asio::awaitable<void> DictationPipeline::run_streaming_asr_task(recording::StreamingAsrInput input) {
  auto shared = std::make_shared<recording::StreamingAsrInput>(std::move(input));
  std::string provider = shared->config.provider_id;
  recording::StreamingSessionContext context{.snapshot =
                                                 services_.recording ? services_.recording->captured_samples_sink() : nullptr,
                                             .events = &services_.events};
  // std::function needs a copyable callable, so the input sits behind a shared_ptr. The call moves
  // the input out, so the session can be run only once.
  StreamingSession session = [shared, context] {
    return recording::run_streaming_asr_session(std::move(*shared), context);
  };
  co_await dictation::run_streaming_asr_task(services_, std::move(provider), std::move(session));
}

bool DictationPipeline::recognises(const config::AsrConfig& asr, bool signed_in) {
  return asr::speech_client_built(asr, signed_in);
}

}  // namespace orvane::dictation
