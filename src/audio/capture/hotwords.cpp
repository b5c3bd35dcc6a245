/*
 * Turns a list of terms into hotword JSON, dropping blanks and repeats and cutting the rest to a
 * fixed maximum.
 */
#include "audio/capture/hotwords.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <unordered_set>
#include <vector>

#include "audio/log_targets.h"
#include "core/text.h"
#include "log/log.h"

namespace orvane::audio {

std::optional<std::string> build_hotword_list(std::span<const std::string> terms) {
  std::vector<std::string_view> kept;
  std::unordered_set<std::string_view> seen;
  for (const auto& term : terms) {
    const std::string_view trimmed = core::trim_white_space(term);
    // " Foo", "Foo", "foo" and " " leave Foo and foo; the first occurrence sets the position.
    if (trimmed.empty() || !seen.insert(trimmed).second) continue;
    kept.push_back(trimmed);
  }
  if (kept.empty()) return std::nullopt;
  // Counted after blanks and repeats are gone: of 5200 distinct terms the first 5000 stay.
  if (kept.size() > kMaxHotwords) {
    log::warn(kHotwordsLog, "[Hotwords] Truncating hotwords from {} to {} entries", kept.size(), kMaxHotwords);
    kept.resize(kMaxHotwords);
  }
  nlohmann::json words = nlohmann::json::array();
  for (std::string_view word : kept) words.push_back({{"word", word}});
  try {
    return nlohmann::json{{"hotwords", std::move(words)}}.dump();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;  // a term that is not valid UTF-8
  }
}

}  // namespace orvane::audio
