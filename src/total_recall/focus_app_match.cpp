#include "total_recall/focus_app_match.h"

#include <string_view>

#include "core/text.h"

namespace orvane::total_recall {

bool episode_matches_focus_app(const std::optional<input::FocusInfo>& focus, const TotalRecallEpisode& episode) {
  if (!focus) return true;
  const std::string_view name = core::trim_white_space(focus->app_name);
  const std::string_view bundle = focus->app_bundle_id ? core::trim_white_space(*focus->app_bundle_id) : "";
  auto matches = [&](std::string_view candidate) {
    candidate = core::trim_white_space(candidate);
    return !candidate.empty() && (candidate == name || candidate == bundle);
  };
  if (matches(episode.activity_key) || matches(episode.app)) return true;
  for (const TotalRecallEvent& event : episode.events) {
    if (matches(event.app)) return true;
    if (event.conversation_key) {
      const std::string_view key = *event.conversation_key;
      if (matches(key.substr(0, key.find(':')))) return true;
    }
  }
  return false;
}

}  // namespace orvane::total_recall
