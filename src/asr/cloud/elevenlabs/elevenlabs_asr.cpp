/*
 * Runs a realtime session: the URL with all its options is built first, then the handshake and
 * socket, then a client that sends audio and reads transcripts. The client holds back one chunk,
 * so that finish_audio still has audio to send along with the commit. The read side collects
 * committed segments and keeps the latest partial text. The two sides meet in `commit_sent_`,
 * which decides whether a committed segment yields an interim or the final text, and in `closed_`,
 * which ends the session for both.
 */
#include "asr/cloud/elevenlabs/elevenlabs_asr.h"

#include <algorithm>
#include <unordered_set>

#include "asr/cloud/log_target.h"
#include "asr/cloud/realtime/realtime_messages.h"
#include "asr/cloud/stream_rules.h"
#include "config/asr/services/elevenlabs_asr_config.h"
#include "core/text.h"
#include "log/log.h"
#include "net/url_parts.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

constexpr std::string_view kForbiddenTermChars = "<>[\\]{}";

const RealtimeServiceNames kNames{.endpoint = "ElevenLabs", .asr = "ElevenLabs ASR", .status_with_reason = true};


// Counts the changes from white space to text, so runs of spaces and spaces at the ends add
// nothing: " new  york " has 2 words.
std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (const char32_t c : core::decode_chars(text)) {
    const bool space = core::is_white_space(c);
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

std::string elevenlabs_realtime_base(std::string_view endpoint) {
  const std::string base = ws_scheme_endpoint(endpoint);
  return base.empty() ? *config::default_elevenlabs_asr_config().endpoint : base;
}

// Terms keep the order of the hotwords, and only accepted ones count towards the limit. Unsuitable
// terms are dropped whole, never shortened.
std::vector<std::string> elevenlabs_keyterms(const std::vector<std::string>& hotwords, bool wide) {
  const std::size_t max_terms = wide ? 1000 : 50;
  const std::size_t max_chars = wide ? 50 : 20;
  std::vector<std::string> terms;
  // The views point into `hotwords`, not into `terms`, whose strings may move as the vector grows.
  std::unordered_set<std::string_view> taken;
  for (const std::string& hotword : hotwords) {
    if (terms.size() >= max_terms) break;
    const std::string_view term = core::trim_white_space(hotword);
    // The insert comes last, so it runs only for a term that passed every other test. The
    // comparison is exact: "Foo" and "foo" are both kept.
    if (term.empty() || core::count_chars(term) > max_chars || word_count(term) > 5 ||
        term.find_first_of(kForbiddenTermChars) != std::string_view::npos || !taken.insert(term).second) {
      continue;
    }
    terms.emplace_back(term);
  }
  return terms;
}

std::string elevenlabs_realtime_url(std::string_view endpoint, std::string_view model,
                                    const std::optional<std::string>& language, const std::vector<std::string>& hotwords) {
  const std::string base = elevenlabs_realtime_base(endpoint);
  const std::string_view chosen_model = core::trim_white_space(model);
  // With the "manual" strategy the client asks for the commit itself, which is what finish_audio
  // does.
  net::FormPairs query = {{"model_id", std::string(chosen_model.empty() ? kElevenLabsRealtimeModel : chosen_model)},
                          {"audio_format", "pcm_16000"},
                          {"commit_strategy", "manual"},
                          {"no_verbatim", "true"}};
  if (auto code = primary_language_subtag(language)) query.emplace_back("language_code", *code);
  for (std::string& term : elevenlabs_keyterms(hotwords, false)) query.emplace_back("keyterms", std::move(term));
  // An endpoint that already has a query is extended with "&", so its own parameters are kept.
  return base + (base.find('?') == std::string::npos ? "?" : "&") + net::form_urlencode(query);
}

ElevenLabsAsrClient::ElevenLabsAsrClient(std::unique_ptr<RealtimeSocket> socket) : socket_(std::move(socket)) {}

asio::awaitable<Result<void>> ElevenLabsAsrClient::send_audio(std::span<const std::int16_t> samples) {
  if (closed_) co_return fail("ElevenLabs ASR stream is closed");
  // An empty call returns before the send; otherwise it would push out the held chunk and leave an
  // empty one for the commit.
  if (samples.empty()) co_return Result<void>{};
  auto sent = co_await elevenlabs_send_message(socket_->stream(), pending_chunk_, false);
  if (!sent) {
    // The unsent chunk stays held and this one joins it: a retry sends both.
    pending_chunk_->insert(pending_chunk_->end(), samples.begin(), samples.end());
    co_return sent;
  }
  pending_chunk_.emplace(samples.begin(), samples.end());
  co_return Result<void>{};
}

asio::awaitable<Result<void>> ElevenLabsAsrClient::finish_audio() {
  // Finishing a closed session counts as success, whereas send_audio reports a failure.
  if (closed_) co_return Result<void>{};
  if (auto sent = co_await elevenlabs_send_message(socket_->stream(), pending_chunk_, true); !sent) co_return sent;
  // Set only after the send succeeded. From here on the next committed transcript with text to
  // show is taken as the final one.
  commit_sent_ = true;
  co_return Result<void>{};
}

std::optional<AsrOutcome> ElevenLabsAsrClient::handle(const ElevenLabsServerEvent& event) {
  const std::string& type = event.message_type;
  if (type == "session_started") return std::nullopt;
  if (type == "partial_transcript") {
    if (!event.text || core::is_blank(*event.text)) return std::nullopt;
    partial_text_ = *event.text;
    // The interim holds the partial text alone, with the length of the committed text beside it:
    // after "Hello " a partial "wor" gives "wor" and 6.
    return AsrInterim{partial_text_, core::count_chars(committed_text_)};
  }
  if (type == "committed_transcript" || type == "committed_transcript_with_timestamps") {
    // A commit without text of its own takes over the last partial, so words already shown are not
    // lost. The partial is then cleared so that it cannot be added twice.
    std::string segment = event.text && !core::is_blank(*event.text) ? *event.text : partial_text_;
    partial_text_.clear();
    // Segments are joined with nothing between them; any space comes from the service's text.
    // Trimming happens only on what is returned.
    if (!core::is_blank(segment)) committed_text_ += segment;
    const std::string_view committed = core::trim_white_space(committed_text_);
    // With nothing recognised so far there is no outcome, even after the commit, and reading goes
    // on.
    if (committed.empty()) return std::nullopt;
    if (commit_sent_) {
      final_received_ = true;
      return AsrFinal{std::string(committed)};
    }
    return AsrInterim{std::string(committed), core::count_chars(committed_text_)};
  }
  if (is_elevenlabs_error_kind(type)) {
    // Marks the session as over, so later audio is refused and close() skips the closing exchange.
    closed_ = true;
    return AsrServiceFailure{elevenlabs_error_text(event)};
  }
  log::debug(kLogTarget, "[ElevenLabsASR] Ignoring server event: {}", type);
  return std::nullopt;
}

asio::awaitable<AsrOutcome> ElevenLabsAsrClient::receive_final_text() {
  // Once the final text has arrived, further calls repeat it without touching the socket.
  if (final_received_) co_return AsrFinal{std::string(core::trim_white_space(committed_text_))};
  const RealtimeTextHandler on_text = [this](std::string_view text) -> Result<std::optional<AsrOutcome>> {
    auto event = read_elevenlabs_event(text);
    if (!event) return fail(std::string(kElevenLabsParseFailed) + event.error());
    return handle(*event);
  };
  co_return co_await read_realtime_outcome(*socket_, kNames, "[ElevenLabsASR]", closed_, on_text);
}

asio::awaitable<Result<void>> ElevenLabsAsrClient::close() {
  // The closing exchange is skipped when the session has already ended, so a second close() does
  // nothing more.
  if (!closed_) co_await socket_->send_close_and_drain(kCloseLimit);
  closed_ = true;
  co_return Result<void>{};
}

asio::awaitable<Result<std::unique_ptr<ElevenLabsAsrClient>>> elevenlabs_asr_connect(ElevenLabsConnect connect) {
  const std::string url = elevenlabs_realtime_url(connect.endpoint, connect.model, connect.language, connect.hotwords);
  // The key travels in a header and not in the URL.
  auto request = realtime_ws_handshake(url, {{"xi-api-key", connect.api_key}}, kNames);
  if (!request) co_return fail(request.error());
  log::info(kLogTarget, "[ElevenLabsASR] Connecting to ElevenLabs realtime transcription endpoint");
  auto socket = co_await connect_realtime_socket(std::move(*request), kNames, std::move(connect.network));
  if (!socket) co_return fail(socket.error());
  co_return std::make_unique<ElevenLabsAsrClient>(std::move(*socket));
}

}  // namespace orvane::asr::cloud
