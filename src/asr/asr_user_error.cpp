/*
 * Builds user errors that pair a message with an event name and a kind. Failure text is searched
 * for known words to tell network errors from provider errors, while a silent recording and an
 * invalid configuration get their kind directly.
 */
#include "asr/asr_user_error.h"

#include <algorithm>

#include "core/text.h"

namespace orvane::asr {

namespace {

constexpr std::string_view kAsrErrorEvent = "asr-error";

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

AsrUserError classify(std::string message) {
  // The kind must be worked out before the next line moves the message away.
  const AsrErrorKind kind = is_network_error_text(message) ? AsrErrorKind::NetworkError : AsrErrorKind::ProviderError;
  return {std::move(message), kAsrErrorEvent, kind};
}

}  // namespace

std::string_view asr_error_kind_name(AsrErrorKind kind) {
  switch (kind) {
    case AsrErrorKind::MicrophoneSilent:
      return "MicrophoneSilent";
    case AsrErrorKind::ConfigInvalid:
      return "ConfigInvalid";
    case AsrErrorKind::NetworkError:
      return "NetworkError";
    case AsrErrorKind::ProviderError:
      return "ProviderError";
  }
  // Covers a value outside the enumerators; with no default case above, a compiler can still warn
  // about an unhandled kind.
  return "ProviderError";
}

AsrUserError config_invalid_error(std::string message) {
  return {std::move(message), kAsrErrorEvent, AsrErrorKind::ConfigInvalid};
}

std::optional<AsrUserError> detect_silent_microphone(std::span<const std::int16_t> samples) {
  // The length test also keeps out an empty span, for which all_of would be true.
  if (samples.size() < 48000) return std::nullopt;
  if (!std::ranges::all_of(samples, [](std::int16_t sample) { return sample == 0; })) return std::nullopt;
  return AsrUserError{"录音中没有检测到麦克风声音，请检查输入设备后重新录音。", "microphone-error",
                      AsrErrorKind::MicrophoneSilent};
}

bool is_network_error_text(std::string_view text) {
  // Only the ASCII words need the lowered copy, so "Connection Timeout" matches; the Chinese words
  // are sought in the original text.
  return contains_any(core::ascii_lower(text),
                      {"timeout", "timed out", "websocket", "dns", "network", "transport", "connection"}) ||
         contains_any(text, {"超时", "网络", "连接"});
}

AsrUserError classify_asr_error(std::string message) { return classify(std::move(message)); }

AsrUserError classify_asr_transport_error(std::string message) { return classify(std::move(message)); }

}  // namespace orvane::asr
