/*
 * Builds the JSON events for two realtime services and writes them out as text frames. The
 * builders only produce values and strings; the senders hand those to send_text, which adds the
 * time limit and the wording of failures through send_worded. That path takes no lock, so nothing
 * else may write to the same socket meanwhile.
 */
#include "asr/cloud/realtime/realtime_messages.h"

#include <nlohmann/json.hpp>

#include <chrono>

#include "asr/cloud/pcm_bytes.h"
#include "asr/cloud/realtime/realtime_socket.h"
#include "asr/cloud/stream_rules.h"
#include "core/base64.h"
#include "core/text.h"

namespace orvane::asr::cloud {

namespace {

namespace asio = boost::asio;
using nlohmann::ordered_json;

asio::awaitable<Result<void>> send_text(net::WsMessageStream& socket, std::string text, std::string_view timed_out,
                                        std::string_view failed_prefix) {
  co_return co_await send_worded(socket, net::WebSocketMessage::text_message(std::move(text)), kSendLimit, timed_out,
                                 failed_prefix);
}

}  // namespace

std::string pcm_base64(std::span<const std::int16_t> samples) {
  return core::base64_encode(std::string_view(pcm_le_bytes(samples)));
}

// ordered_json keeps the keys in the order written here; plain json would sort them.
std::string elevenlabs_audio_chunk_json(std::span<const std::int16_t> samples, bool commit) {
  return ordered_json{{"message_type", "input_audio_chunk"},
                      {"audio_base_64", pcm_base64(samples)},
                      {"sample_rate", 16000},
                      {"commit", commit}}
      .dump();
}

asio::awaitable<Result<void>> elevenlabs_send_message(net::WsMessageStream& socket,
                                                      std::optional<std::vector<std::int16_t>>& pending, bool commit) {
  if (!pending) co_return Result<void>{};
  auto sent = co_await send_text(socket, elevenlabs_audio_chunk_json(*pending, commit), "ElevenLabs ASR 发送音频超时",
                                 "ElevenLabs ASR 发送音频失败: ");
  // The samples were only copied into the JSON, so after a failure they are still intact in
  // pending.
  if (sent) pending.reset();
  co_return sent;
}

OpenAiRealtimeClientEvent openai_realtime_session_update(std::string_view model,
                                                         const std::optional<std::string>& language) {
  const std::string_view trimmed = core::trim_white_space(model);
  return {.type = "session.update",
          .session = OpenAiRealtimeTranscription{trimmed.empty() ? "gpt-realtime-whisper" : std::string(trimmed),
                                                 primary_language_subtag(language)}};
}

std::string openai_realtime_event_json(const OpenAiRealtimeClientEvent& event) {
  ordered_json json{{"type", event.type}};
  if (event.session) {
    ordered_json transcription{{"model", event.session->model}};
    // Without a language the key is left out, not sent as null.
    if (event.session->language) transcription["language"] = *event.session->language;
    // turn_detection is written as an explicit null to say that it is off. The rate is only a
    // declaration: the audio has to be resampled to 24 kHz before it is encoded.
    json["session"] = ordered_json{
        {"type", "transcription"},
        {"audio",
         {{"input",
           {{"format", {{"type", "audio/pcm"}, {"rate", 24000}}},
            {"transcription", std::move(transcription)},
            {"turn_detection", nullptr}}}}}};
  }
  // Already base64 when it gets here. A commit has neither session nor audio, so its JSON is the
  // type alone.
  if (event.audio) json["audio"] = *event.audio;
  return json.dump();
}

asio::awaitable<Result<void>> openai_realtime_send_message(net::WsMessageStream& socket,
                                                           OpenAiRealtimeClientEvent event) {
  co_return co_await send_text(socket, openai_realtime_event_json(event), "OpenAI Realtime ASR 发送消息超时",
                               "OpenAI Realtime ASR 发送消息失败: ");
}

}  // namespace orvane::asr::cloud
