/*
 * Maps the service's JSON onto plain structs, through field tables for the records and a
 * hand-written codec for the error code. Reading enters at the response table, which leads to the
 * token table for the elements of "tokens" and to the codec for "error_code". The specialisations
 * must stay above the read_text call that uses them.
 */
#include "asr/cloud/soniox/soniox_messages.h"

#include <tuple>

#include "core/text.h"
#include "json/record.h"

namespace orvane::json {

template <>
struct Codec<asr::cloud::SonioxErrorCode> {
  // Brings every JSON kind to one text form: the number 401 and the string " 401 " both give
  // "401". False and 0 still give a text, so they count as a code that is present; null and blank
  // strings do not.
  static asr::cloud::SonioxErrorCode read(Source& source) {
    const Value value = source.read_value();
    switch (value.type()) {
      case Value::value_t::null:
        return {};
      case Value::value_t::boolean:
        return {value.get<bool>() ? "true" : "false"};
      case Value::value_t::string: {
        // A view into `value`, hence the copy made before returning.
        const std::string_view code = core::trim_white_space(value.get_ref<const std::string&>());
        if (code.empty()) return {};
        return {std::string(code)};
      }
      default:
        return {write_compact(value)};
    }
  }
  // The original kind is not kept: a code read as the number 401 is written as the string "401".
  static void write(Sink& sink, const asr::cloud::SonioxErrorCode& code) {
    Codec<std::optional<std::string>>::write(sink, code.text);
  }
};

template <>
struct RecordTraits<asr::cloud::SonioxToken> {
  using T = asr::cloud::SonioxToken;
  static constexpr std::string_view name = "SonioxToken";
  // A token without "is_final" keeps the member's initial false and so counts as not final.
  static constexpr auto fields = std::tuple{field("text", &T::text, defaulted), field("is_final", &T::is_final, defaulted)};
};

template <>
struct RecordTraits<asr::cloud::SonioxResponse> {
  using T = asr::cloud::SonioxResponse;
  static constexpr std::string_view name = "SonioxResponse";
  static constexpr auto fields = std::tuple{field("tokens", &T::tokens, defaulted),
                                            field("finished", &T::finished, defaulted),
                                            field("error_code", &T::error_code, defaulted),
                                            field("error_type", &T::error_type, defaulted),
                                            field("error_message", &T::error_message, defaulted),
                                            field("more_info", &T::more_info, defaulted),
                                            field("request_id", &T::request_id, defaulted),
                                            field("final_audio_proc_ms", &T::final_audio_proc_ms, defaulted),
                                            field("total_audio_proc_ms", &T::total_audio_proc_ms, defaulted)};
};

}  // namespace orvane::json

namespace orvane::asr::cloud {

Result<SonioxResponse> read_soniox_response(std::string_view json) { return json::read_text<SonioxResponse>(json); }

}  // namespace orvane::asr::cloud
