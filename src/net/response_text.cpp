#include "net/response_text.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/text.h"

namespace orvane::net {

namespace response_text {

// The charset parameter of a Content-Type value, lower-cased, quotes removed.
std::optional<std::string> declared_charset(std::string_view content_type) {
  const std::string lowered = core::ascii_lower(content_type);
  const std::size_t at = lowered.find("charset=");
  if (at == std::string::npos) return std::nullopt;
  std::string_view value = std::string_view(lowered).substr(at + 8);
  value = value.substr(0, value.find(';'));
  value = core::trim_white_space(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty()) return std::nullopt;
  return std::string(value);
}

struct ConverterClose {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace response_text

std::string decode_with_converter(std::string_view body, std::string_view converter_name) {
  if (core::ascii_lower(converter_name) == "utf-8" || core::ascii_lower(converter_name) == "utf8") return core::lossy_utf8(body);
  UErrorCode status = U_ZERO_ERROR;
  const std::string name(converter_name);
  std::unique_ptr<UConverter, response_text::ConverterClose> converter(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !converter) return core::lossy_utf8(body);
  const icu::UnicodeString decoded(body.data(), static_cast<int32_t>(body.size()), converter.get(), status);
  if (U_FAILURE(status)) return core::lossy_utf8(body);
  std::string text;
  decoded.toUTF8String(text);
  return text;
}

std::string decode_body_text(std::string_view body, const std::optional<std::string>& content_type) {
  const auto charset = content_type ? response_text::declared_charset(*content_type) : std::nullopt;
  return decode_with_converter(body, charset.value_or("utf-8"));
}

std::string body_text(const HttpResponse& response) {
  return decode_body_text(response.body, response.header("Content-Type"));
}

}  // namespace orvane::net
