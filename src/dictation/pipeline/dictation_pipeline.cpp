#include "dictation/pipeline/dictation_pipeline.h"

#include "asr/speech_providers.h"
#include "core/runtime/task_waits.h"
#include "dictation/pipeline/batch_pipeline.h"
#include "dictation/pipeline/streaming_task.h"

namespace orvane::dictation {

namespace {

// Collects the recording until its stop signal, then fails for want of a session.
boost::asio::awaitable<StreamingSessionOutcome> unavailable_session(std::shared_ptr<recording::StreamingAsrInput> input) {
  (void)co_await core::runtime::recv_async(input->stop);
  StreamingSessionError error{"当前语音识别服务商不受支持: " + input->config.provider, {}};
  while (auto chunk = input->chunks.try_recv()) error.audio.insert(error.audio.end(), chunk->begin(), chunk->end());
  co_return std::unexpected(std::move(error));
}

}  // namespace

boost::asio::awaitable<Result<void>> DictationPipeline::run_asr_pipeline(recording::BatchAsrInput input) {
  co_return co_await dictation::run_asr_pipeline(services_, std::move(input));
}

boost::asio::awaitable<void> DictationPipeline::run_streaming_asr_task(recording::StreamingAsrInput input) {
  auto shared = std::make_shared<recording::StreamingAsrInput>(std::move(input));
  std::string provider = shared->config.provider;
  StreamingSession session = [shared] { return unavailable_session(shared); };
  co_await dictation::run_streaming_asr_task(services_, std::move(provider), std::move(session));
}

bool DictationPipeline::recognises(const config::AsrConfig& asr, bool signed_in) {
  return asr::speech_client_built(asr, signed_in);
}

}  // namespace orvane::dictation
