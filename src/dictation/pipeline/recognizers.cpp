/*
 * Opens the local model or runs a cloud provider's batch transcriber found in the provider
 * registry. For the cloud it gathers what the request needs, the login token and the correction
 * settings, before handing over to the provider.
 */
#include "dictation/pipeline/recognizers.h"

#include "asr/cloud/net_diag.h"
#include "asr/local/local_stream.h"
#include "asr/local/model_manager.h"
#include "config/app_config.h"
#include "core/runtime/blocking.h"

namespace orvane::dictation {

boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> LocalSpeechRecognizers::open_local(
    asr::local::LocalAsrRequest request) {
  if (!models_) co_return fail("本地语音模型未下载，请在「模型」页下载后使用");
  co_return co_await asr::local::load_local_recognizer(*models_, std::move(request));
}

boost::asio::awaitable<Result<CloudTranscript>> LocalSpeechRecognizers::transcribe_cloud(
    const config::AppConfig& config, std::string provider_id, std::span<const std::int16_t> samples,
    std::uint32_t sample_rate, std::vector<config::DictionaryEntry> dictionary, std::string_view trigger_source) {
  const asr::SpeechProvider* provider = asr::find_speech_provider(provider_id);
  // Covers both an unknown id and a known provider without a batch transcriber. The id is still
  // needed for the message, so it is moved into the request only afterwards.
  if (!provider || !provider->transcribe) co_return fail("当前语音识别服务商不受支持: " + provider_id);
  asr::BatchTranscription request{.provider_id = std::move(provider_id),
                                  .language = config.language,
                                  .samples = samples,
                                  .sample_rate = sample_rate,
                                  .dictionary = std::move(dictionary)};
  if (login_token_) {
    request.auth_token = login_token_->get();
    // An empty token counts as no token, so the provider sees one absent state.
    if (request.auth_token && request.auth_token->empty()) request.auth_token.reset();
  }
  if (provider->needs_login && member_correction_) {
    // The context carries the user's memory files, read from disk.
    auto build = [build_context = member_correction_, config, trigger = std::string(trigger_source)] {
      return build_context(config, trigger);
    };
    request.member_correction = co_await core::runtime::spawn_blocking(std::move(build));
  }
  // Dereferences config.asr, so the caller must pass a configuration that has it set.
  co_return co_await provider->transcribe(*config.asr, std::move(request));
}

void LocalSpeechRecognizers::diagnose_network(std::string_view provider_id, std::string_view failure) {
  asr::cloud::start_asr_network_diagnosis(provider_id, failure);
}

}  // namespace orvane::dictation
