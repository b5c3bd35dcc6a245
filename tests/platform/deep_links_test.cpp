/*
 * Checks how launch arguments become deep links. handle_launch_args accepts exactly one argument
 * after the program name, and only if it is a URL of a registered scheme; it then replaces the
 * current list and delivers an event through the window system. Arguments given to the constructor
 * set the current link silently. A fake window system records the deliveries.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/deep_links.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::platform {
namespace {

TEST(DeepLinks, OnlyASingleUrlOfARegisteredSchemeIsAnnounced) {
  struct Case {
    std::vector<std::string> args;
    bool announced;
  };
  // Schemes match regardless of case, yet the link is kept as it was typed. An extra argument
  // spoils a valid link, and a bare "orvane:" does not count as one.
  const Case cases[] = {
      {{"orvane", "orvane://auth/callback?code=1"}, true},
      {{"orvane", "ORVANE://auth/callback"}, true},
      {{"orvane"}, false},
      {{"orvane", "orvane://auth/callback", "--autostart"}, false},
      {{"orvane", "https://example.com"}, false},
      {{"orvane", "--autostart"}, false},
      {{"orvane", "not a url"}, false},
      {{"orvane", "orvane:"}, false},
  };
  for (const Case& c : cases) {
    fake::FakeWindowSystem windows;
    DeepLinks links(windows, {"orvane"});
    EXPECT_EQ(links.handle_launch_args(c.args), c.announced) << testing::PrintToString(c.args);
    if (c.announced) {
      EXPECT_THAT(links.current(), testing::ElementsAre(c.args[1]));
      const std::string payload = nlohmann::json::array({c.args[1]}).dump();
      // The event names no target window, and its payload is a JSON array even for a single link.
      EXPECT_THAT(windows.delivered(),
                  testing::ElementsAre(fake::DeliveredEvent{std::nullopt, "deep-link://new-url", payload}));
    } else {
      EXPECT_TRUE(links.current().empty());
      EXPECT_TRUE(windows.delivered().empty());
    }
  }
}

TEST(DeepLinks, TheLinkOfTheFirstLaunchIsCurrentWithoutAnAnnouncement) {
  fake::FakeWindowSystem windows;
  DeepLinks cold(windows, {"orvane"}, {"/usr/bin/orvane", "orvane://auth/callback?code=1"});
  EXPECT_THAT(cold.current(), testing::ElementsAre("orvane://auth/callback?code=1"));
  DeepLinks autostart(windows, {"orvane"}, {"/usr/bin/orvane", "--autostart"});
  EXPECT_TRUE(autostart.current().empty());
  EXPECT_TRUE(windows.delivered().empty());
}

TEST(DeepLinks, ALaterLinkReplacesTheCurrentList) {
  fake::FakeWindowSystem windows;
  DeepLinks links(windows, {"orvane"});
  links.handle_launch_args({"orvane", "orvane://one"});
  links.handle_launch_args({"orvane", "orvane://two"});
  // Refused because of the extra argument, so the second link must remain current.
  links.handle_launch_args({"orvane", "orvane://three", "extra"});
  EXPECT_THAT(links.current(), testing::ElementsAre("orvane://two"));
}

}  // namespace
}  // namespace orvane::platform
