#pragma once
// Conversion of dictated text to Traditional Chinese for the locales that
// write it. One converter (Taiwan standard characters, OpenCC's "s2tw"),
// built on first use and kept for the process. Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace orvane::dictation {

// zh-TW, zh-HK, zh-MO and zh-Hant, with "_" for "-" in any case and
// surrounding white space allowed.
bool is_traditional_chinese_locale(const std::optional<std::string>& locale);

// The text converted when the locale writes Traditional Chinese; otherwise
// (and when the converter cannot be built, which is logged once) unchanged.
std::string to_traditional_chinese_if_locale(std::string text, const std::optional<std::string>& locale);

}  // namespace orvane::dictation
