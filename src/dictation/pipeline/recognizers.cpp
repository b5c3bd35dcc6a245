#include "dictation/pipeline/recognizers.h"

#include "asr/local/local_stream.h"
#include "asr/local/model_manager.h"

namespace orvane::dictation {

boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> LocalSpeechRecognizers::open_local(
    asr::local::LocalAsrRequest request) {
  if (!models_) co_return fail("本地语音模型未下载，请在「模型」页下载后使用");
  co_return co_await asr::local::load_local_recognizer(*models_, std::move(request));
}

boost::asio::awaitable<Result<CloudTranscript>> LocalSpeechRecognizers::transcribe_cloud(
    const config::AppConfig&, std::string provider_id, std::span<const std::int16_t>, std::uint32_t,
    std::vector<config::DictionaryEntry>) {
  co_return fail("当前语音识别服务商不受支持: " + provider_id);
}

}  // namespace orvane::dictation
