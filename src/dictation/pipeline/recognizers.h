#pragma once
// The speech recognisers the pipelines and the retry open: the local model,
// and the batch transcribers of the cloud speech services. The application
// gives the local model's caches; tests give scripted streams.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "account_token/session_token.h"
#include "asr/asr_stream.h"
#include "asr/local/local_asr_request.h"
#include "asr/speech_providers.h"
#include "config/dictionary/dictionary_entry.h"
#include "core/result.h"

namespace orvane::asr::local {
struct LocalModelState;
}
namespace orvane::config {
struct AppConfig;
}

namespace orvane::dictation {

using asr::CloudTranscript;

class SpeechRecognizers {
 public:
  virtual ~SpeechRecognizers() = default;
  // A stream over the local model; an error when its files are missing.
  virtual boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_local(
      asr::local::LocalAsrRequest request) = 0;
  // The provider's batch transcription of the recording (`sample_rate` Hz,
  // mono); the transcriber applies its own time limits. `trigger_source`
  // tells whether the account's speech service also corrects the text.
  virtual boost::asio::awaitable<Result<CloudTranscript>> transcribe_cloud(
      const config::AppConfig& config, std::string provider_id, std::span<const std::int16_t> samples,
      std::uint32_t sample_rate, std::vector<config::DictionaryEntry> dictionary, std::string_view trigger_source) = 0;
  // After a cloud failure: a network snapshot in the log when the failure
  // reads like a network fault; returns at once.
  virtual void diagnose_network(std::string_view /*provider_id*/, std::string_view /*failure*/) {}
};

// The local model from its caches, and the cloud services' transcribers from
// the speech-provider registry; a service whose transcriber is not built
// fails with a message that says so.
// The correction the account's speech service applies for a configuration
// and trigger source; none when it does not correct.
using MemberCorrectionBuilder = std::function<std::optional<asr::cloud::MemberCorrectionSettings>(
    const config::AppConfig& config, std::string_view trigger_source)>;

class LocalSpeechRecognizers final : public SpeechRecognizers {
 public:
  // `login_token`: the application's stored login token, which the
  // account's speech service is reached with; null: none. `member_correction`:
  // what that service corrects with; empty: it does not correct.
  explicit LocalSpeechRecognizers(std::shared_ptr<asr::local::LocalModelState> models,
                                  std::shared_ptr<account::SessionToken> login_token = nullptr,
                                  MemberCorrectionBuilder member_correction = {})
      : models_(std::move(models)),
        login_token_(std::move(login_token)),
        member_correction_(std::move(member_correction)) {}
  boost::asio::awaitable<Result<std::unique_ptr<asr::AsrStream>>> open_local(
      asr::local::LocalAsrRequest request) override;
  boost::asio::awaitable<Result<CloudTranscript>> transcribe_cloud(const config::AppConfig& config,
                                                                   std::string provider_id,
                                                                   std::span<const std::int16_t> samples,
                                                                   std::uint32_t sample_rate,
                                                                   std::vector<config::DictionaryEntry> dictionary,
                                                                   std::string_view trigger_source) override;
  void diagnose_network(std::string_view provider_id, std::string_view failure) override;

 private:
  std::shared_ptr<asr::local::LocalModelState> models_;
  std::shared_ptr<account::SessionToken> login_token_;
  MemberCorrectionBuilder member_correction_;
};

}  // namespace orvane::dictation
