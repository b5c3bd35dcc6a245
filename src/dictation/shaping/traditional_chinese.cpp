/*
 * Decides from a locale tag whether dictated text belongs in Traditional Chinese and, if so,
 * passes it through one shared OpenCC converter. The input comes back unchanged when the locale
 * does not match, the converter did not open or the conversion fails.
 */
#include "dictation/shaping/traditional_chinese.h"

#include <opencc/opencc.h>

#include <algorithm>

#include "core/text.h"
#include "log/log.h"

namespace orvane::dictation {

namespace {

constexpr std::string_view kShapingLog = "orvane_desktop_lib::dictation::shaping";

// The process's converter; null when OpenCC's data could not be loaded.
opencc_t converter() {
  // A function-local static is initialised once even when threads race here, so a failed open is
  // remembered too and not retried.
  static const opencc_t instance = [] {
    opencc_t made = opencc_open("s2tw.json");
    // OpenCC reports a failed open as -1 cast to the handle type, not as null.
    if (made == reinterpret_cast<opencc_t>(-1)) {
      log::error(kShapingLog, "[Text Normalization] Traditional Chinese conversion unavailable: {}", opencc_error());
      return static_cast<opencc_t>(nullptr);
    }
    return made;
  }();
  return instance;
}

}  // namespace

bool is_traditional_chinese_locale(const std::optional<std::string>& locale) {
  if (!locale) return false;
  std::string value(core::trim_white_space(*locale));
  if (value.empty()) return false;
  std::replace(value.begin(), value.end(), '_', '-');
  // " ZH_tw " ends up as "zh-tw" and matches; "zh-CN" does not.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return value == "zh-tw" || value == "zh-hk" || value == "zh-mo" || value == "zh-hant";
}

std::string to_traditional_chinese_if_locale(std::string text, const std::optional<std::string>& locale) {
  if (!is_traditional_chinese_locale(locale)) return text;
  opencc_t instance = converter();
  if (instance == nullptr) return text;
  char* converted = opencc_convert_utf8(instance, text.data(), text.size());
  if (converted == nullptr) return text;
  std::string result = converted;
  opencc_convert_utf8_free(converted);
  return result;
}

}  // namespace orvane::dictation
