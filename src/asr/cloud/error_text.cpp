/*
 * Builds one failure line from optional pieces in the given order.
 */
#include "asr/cloud/error_text.h"

#include "core/text.h"

namespace orvane::asr::cloud {

std::string join_error_parts(std::initializer_list<const std::optional<std::string>*> parts) {
  std::string text;
  for (const std::optional<std::string>* part : parts) {
    // Trimming only decides whether a part counts; a kept part is appended untrimmed.
    if (!*part || core::trim_white_space(**part).empty()) continue;
    if (!text.empty()) text += ": ";
    text += **part;
  }
  return text.empty() ? "unknown error" : text;
}

}  // namespace orvane::asr::cloud
