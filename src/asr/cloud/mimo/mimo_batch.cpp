/*
 * Transcribes a whole recording through one or more requests. It settles the key, base URL, model
 * and language, brings the samples to 16 kHz, cuts them into ranges and sends these one after
 * another before joining the texts. The cutting counts samples at 16 kHz, so resampling has to
 * come first. The first segment that fails ends the whole transcription, and the texts already
 * received are dropped.
 */
#include "asr/cloud/mimo/mimo_batch.h"

#include "asr/asr_language.h"
#include "asr/cloud/log_target.h"
#include "asr/cloud/mimo/mimo_key.h"
#include "asr/cloud/openai_audio/openai_audio_request.h"
#include "audio/pcm/chunks.h"
#include "audio/pcm/resample.h"
#include "audio/pcm/wav.h"
#include "config/ai/provider_base_urls.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::asr::cloud {

namespace {

// At 2 bytes a sample this is 7200000 bytes, or 9600000 in Base64, which leaves room for the WAV
// header below the limit of 10485760.
constexpr std::size_t kSingleRequestSamples = 3'600'000;  // 225 s at 16 kHz
// Shorter than the single-request limit so that the last piece is never tiny: a cut happens only
// above 3600000 samples, which leaves more than 240000, or 15 s.
constexpr std::size_t kSegmentSamples = 3'360'000;        // 210 s
constexpr std::uint64_t kMaxBase64Bytes = 10'485'760;     // 10 MiB
constexpr std::string_view kDefaultMimoModel = "mimo-v2.5-asr";

}  // namespace

// Covers the samples with adjoining half-open ranges. 3600000 samples stay whole, while 3600001
// become 0 to 3360000 and 3360000 to 3600001. No samples give one empty range, so the result is
// never empty.
std::vector<SampleRange> plan_mimo_segments(std::size_t samples) {
  std::vector<SampleRange> ranges;
  std::size_t start = 0;
  // The subtraction cannot wrap: start advances by less than what the test has just shown to be
  // left.
  while (samples - start > kSingleRequestSamples) {
    ranges.push_back({start, start + kSegmentSamples});
    start += kSegmentSamples;
  }
  ranges.push_back({start, samples});
  return ranges;
}

// Takes the section's own endpoint unless it is absent, blank or one of the two built-in bases. A
// stored standard base therefore does not override the token plan's base when that plan is in use.
std::string mimo_base_url(const config::MimoAsrConfig& section) {
  const std::string_view fallback = mimo_uses_token_plan(section) ? config::kMimoTokenPlanBaseUrl : config::kMimoBaseUrl;
  const std::string_view endpoint = section.endpoint ? core::trim_white_space(*section.endpoint) : std::string_view{};
  // A built-in base given as the endpoint leaves the choice to the access method.
  const bool built_in = endpoint == config::kMimoBaseUrl || endpoint == config::kMimoTokenPlanBaseUrl;
  return std::string(endpoint.empty() || built_in ? fallback : endpoint);
}

// The samples are only borrowed, so the caller must keep them alive until the coroutine ends.
boost::asio::awaitable<Result<std::string>> transcribe_batch_mimo(std::optional<std::string> language,
                                                                  std::span<const std::int16_t> samples,
                                                                  config::MimoAsrConfig section,
                                                                  std::uint32_t sample_rate) {
  log::debug(kLogTarget, "[MiMoASR] Starting batch ASR transcription");
  // Tested before the audio is touched, so a missing key costs no resampling and no request.
  const std::optional<std::string_view> key = mimo_asr_effective_api_key(section);
  if (!key) {
    co_return fail(mimo_uses_token_plan(section) ? "请先配置小米 MiMo Token Plan API Key" : "请先配置小米 MiMo API Key");
  }
  const std::string api_key(*key);
  const std::string base_url = mimo_base_url(section);
  const std::string_view trimmed_model = core::trim_white_space(section.model);
  const std::string model(trimmed_model.empty() ? kDefaultMimoModel : trimmed_model);
  const std::string hint(normalize_asr_language(language));

  // Declared outside the branch because the span is pointed at it and is read by the loop below.
  std::vector<std::int16_t> resampled;
  if (sample_rate != 16000) {
    log::debug(kLogTarget, "[MiMoASR] Resampling from {}Hz to 16000Hz", sample_rate);
    resampled = audio::resample_linear_i16(samples, sample_rate, 16000);
    samples = resampled;
  }
  const std::vector<SampleRange> segments = plan_mimo_segments(samples.size());
  if (segments.size() > 1) {
    log::info(kLogTarget, "[MiMoASR] Splitting {:.2f}s audio into {} sequential request(s) to stay below the Base64 limit",
              static_cast<double>(samples.size()) / 16000.0, segments.size());
  }
  std::vector<audio::ChunkTranscript> texts;
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const SampleRange range = segments[index];
    std::string wav = audio::write_wav_i16(samples.subspan(range.start, range.end - range.start), 16000);
    log::info(kLogTarget, "[MiMoASR] Transcribing segment {}/{} samples={} wav_bytes={}", index + 1, segments.size(),
              range.end - range.start, wav.size());
    OpenAiAudioRequest request{.max_base64_bytes = kMaxBase64Bytes,
                               .wav = std::move(wav),
                               .mime = "audio/wav",
                               .api_key = api_key,
                               .base_url = base_url,
                               .model = model,
                               .language = hint,
                               .provider = "mimo",
                               .bearer_auth = false,
                               .label = "小米 MiMo"};
    // Awaited inside the loop, so one request is in flight at a time.
    auto text = co_await openai_audio_transcribe_request(std::move(request));
    if (!text) co_return fail(text.error());
    // A recording that fits one request returns its text untouched by the joining.
    if (segments.size() == 1) co_return std::move(*text);
    // The index travels with the text to tell the joining step where the piece belongs.
    texts.push_back({index, std::move(*text)});
  }
  co_return audio::join_chunk_transcripts(std::move(texts));
}

// Adapts the transcription to the provider interface. The request stays in this frame during the
// co_await, which keeps the borrowed samples alive, and moving its language out does not affect
// them.
boost::asio::awaitable<Result<CloudTranscript>> transcribe_batch_mimo_provider(config::MimoAsrConfig section,
                                                                               BatchTranscription request) {
  auto text = co_await transcribe_batch_mimo(std::move(request.language), request.samples, std::move(section),
                                             request.sample_rate);
  if (!text) co_return fail(text.error());
  co_return CloudTranscript{.text = std::move(*text)};
}

}  // namespace orvane::asr::cloud
