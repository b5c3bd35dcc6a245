// Which episodes belong to the focused application: trimmed, byte-exact
// comparison of the focus's name or bundle id with the episode's texts and
// the heads of its events' conversation keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "total_recall/focus_app_match.h"

namespace orvane::total_recall {
namespace {

TotalRecallEpisode episode_of(std::string activity_key, std::string app,
                              std::vector<std::pair<std::string, std::optional<std::string>>> events = {}) {
  TotalRecallEpisode episode{.id = "e", .activity_key = std::move(activity_key), .app = std::move(app)};
  for (auto& [event_app, key] : events) {
    TotalRecallEvent event;
    event.app = std::move(event_app);
    event.conversation_key = std::move(key);
    episode.events.push_back(std::move(event));
  }
  return episode;
}

input::FocusInfo focus_on(std::string name, std::optional<std::string> bundle = std::nullopt) {
  input::FocusInfo focus;
  focus.app_name = std::move(name);
  focus.app_bundle_id = std::move(bundle);
  return focus;
}

TEST(EpisodeMatchesFocusApp, WithoutAFocusEveryEpisodeMatches) {
  EXPECT_TRUE(episode_matches_focus_app(std::nullopt, episode_of("", "")));
  EXPECT_TRUE(episode_matches_focus_app(std::nullopt, episode_of("WeChat", "WeChat")));
}

TEST(EpisodeMatchesFocusApp, ComparesTrimmedTextsByteForByte) {
  struct Case {
    const char* name;
    input::FocusInfo focus;
    TotalRecallEpisode episode;
    bool matches;
  };
  const std::vector<Case> cases{
      {"blank name, no bundle", focus_on(" \t"), episode_of("", " "), false},
      {"blank name and bundle", focus_on("", "\u3000"), episode_of("WeChat", "WeChat"), false},
      {"blanks around the app", focus_on("\u00a0WeChat "), episode_of("other", " WeChat\n"), true},
      {"letter case differs", focus_on("wechat"), episode_of("WeChat", "WeChat"), false},
      {"width differs", focus_on("ＷeChat"), episode_of("WeChat", "WeChat"), false},
      {"activity key", focus_on("WeChat:group"), episode_of("WeChat:group", "x"), true},
      {"bundle alone", focus_on("Unknown", " com.tencent.xin "), episode_of("a", "com.tencent.xin"), true},
      {"an event's app", focus_on("Feishu"), episode_of(" ", " ", {{"Feishu", std::nullopt}}), true},
      {"key head, trimmed", focus_on("WeChat"), episode_of("a", "b", {{"x", " WeChat :group"}}), true},
      {"key with empty head", focus_on("group"), episode_of("a", "b", {{"x", ":group"}}), false},
      {"key with blank head", focus_on(":group"), episode_of("a", "b", {{"x", "  :group"}}), false},
      {"colon-free key whole", focus_on("Slack"), episode_of("a", "b", {{"x", " Slack "}}), true},
      {"several colons: first head", focus_on("WeChat"), episode_of("a", "b", {{"x", "WeChat:a:b"}}), true},
      {"several colons: not the middle", focus_on("WeChat:a"), episode_of("a", "b", {{"x", "WeChat:a:b"}}), false},
      {"full-width colon is text", focus_on("微信"), episode_of("a", "b", {{"x", "微信：群"}}), false},
      {"no events, nothing else", focus_on("WeChat"), episode_of("Feishu", "Feishu"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(episode_matches_focus_app(c.focus, c.episode), c.matches) << c.name;
  }
}

}  // namespace
}  // namespace orvane::total_recall
