/*
 * Reduces the setting to a hint by prefix, so " ZH-cn" gives "zh"; the returned views point at
 * literals, not at the local copy.
 */
#include "asr/asr_language.h"

#include "core/text.h"

namespace orvane::asr {

std::string_view normalize_asr_language(const std::optional<std::string>& language) {
  if (!language) return "auto";
  const std::string lower = core::ascii_lower(core::trim_white_space(*language));
  if (lower.starts_with("zh")) return "zh";
  if (lower.starts_with("en")) return "en";
  return "auto";
}

}  // namespace orvane::asr
