/*
 * Turns Fun-ASR's JSON into typed records and draws from them a vocabulary id, a sentence's text
 * and the wording of a failure. The RecordTraits tables tell json::read_text which key fills which
 * member, and they run from the innermost record outwards. The functions below then walk the
 * nested optionals, testing each level before going deeper. No state is kept between calls.
 */
#include "asr/cloud/aliyun/fun_asr_messages.h"

#include <tuple>

#include "asr/cloud/speech_hints.h"
#include "core/text.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct RecordTraits<asr::cloud::FunAsrServerHeader> {
  using T = asr::cloud::FunAsrServerHeader;
  static constexpr std::string_view name = "FunAsrServerHeader";
  // A header without `event` still reads and leaves the string empty, so a caller cannot count on
  // an event name.
  static constexpr auto fields =
      std::tuple{field("event", &T::event, defaulted), field("error_code", &T::error_code, defaulted),
                 field("error_message", &T::error_message, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::FunAsrSentence> {
  using T = asr::cloud::FunAsrSentence;
  static constexpr std::string_view name = "FunAsrSentence";
  static constexpr auto fields =
      std::tuple{field("text", &T::text, defaulted), field("sentence_end", &T::sentence_end, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::FunAsrOutput> {
  using T = asr::cloud::FunAsrOutput;
  static constexpr std::string_view name = "FunAsrOutput";
  static constexpr auto fields = std::tuple{field("sentence", &T::sentence, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::FunAsrServerPayload> {
  using T = asr::cloud::FunAsrServerPayload;
  static constexpr std::string_view name = "FunAsrServerPayload";
  static constexpr auto fields = std::tuple{field("output", &T::output, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::FunAsrServerMessage> {
  using T = asr::cloud::FunAsrServerMessage;
  static constexpr std::string_view name = "FunAsrServerMessage";
  static constexpr auto fields =
      std::tuple{field("header", &T::header, required), field("payload", &T::payload, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::VocabularyOutput> {
  using T = asr::cloud::VocabularyOutput;
  static constexpr std::string_view name = "VocabularyOutput";
  static constexpr auto fields = std::tuple{field("vocabulary_id", &T::vocabulary_id, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::VocabularyResponse> {
  using T = asr::cloud::VocabularyResponse;
  static constexpr std::string_view name = "VocabularyResponse";
  static constexpr auto fields = std::tuple{field("output", &T::output, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<FunAsrServerMessage> read_fun_asr_message(std::string_view json) {
  return json::read_text<FunAsrServerMessage>(json);
}

Result<std::string> read_vocabulary_id(std::string_view json) {
  auto reply = json::read_text<VocabularyResponse>(json);
  if (!reply) return fail("Failed to parse vocabulary response: " + reply.error());
  // The order of the tests matters, since each one makes the next dereference valid. An id of
  // blanks alone trims to nothing and counts as missing.
  if (!reply->output || !reply->output->vocabulary_id || core::trim_white_space(*reply->output->vocabulary_id).empty()) {
    return fail("Vocabulary response missing vocabulary_id");
  }
  // Trimming served the test alone: the id goes back with its blanks, so a later delete names the
  // very string the service sent.
  return std::move(*reply->output->vocabulary_id);
}

std::string fun_asr_sentence_text(const FunAsrServerMessage& message) {
  if (!message.payload || !message.payload->output || !message.payload->output->sentence) return "";
  // A sentence without `text` gives the same empty string as a missing level, so callers cannot
  // tell the two apart.
  return message.payload->output->sentence->text.value_or("");
}

std::string fun_asr_task_failed_message(const FunAsrServerHeader& header) {
  const std::string code = header.error_code.value_or("unknown");
  const std::string text = header.error_message.value_or("Unknown error");
  // Code "X1" with text "busy" gives "X1: busy" if the text is recognised here, else "阿里云 Fun-ASR
  // 错误: X1 - busy".
  if (is_aliyun_traffic_limit_error(text)) return code + ": " + text;
  return std::string(core::trim_white_space("阿里云 Fun-ASR 错误: " + code + " - " + text));
}

}  // namespace orvane::asr::cloud
