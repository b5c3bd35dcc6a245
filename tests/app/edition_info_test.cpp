/*
 * These tests pin two pure lookups: the update channel derived from a test-plan flag and a version
 * string, and the edition description returned as JSON. The JSON test compares key order and
 * serialised text as well as values, so reordering fields fails it even when the content is the
 * same.
 */
#include <gtest/gtest.h>

#include "app/shell/edition_info.h"

namespace orvane::app::shell {
namespace {

TEST(UpdateChannel, BetaOnlyForTheTestPlanOrABetaSegment) {
  struct Case {
    std::optional<bool> test_plan;
    const char* version;
    std::string_view channel;
  };
  // A true flag gives beta even for 0.7.8, while false does not cancel a beta version. The segment
  // must match whole and ignores case: 1.2.0-Beta counts and 1.2.0-betas does not. Segments also
  // end at a plus sign, so rc.1+beta counts.
  const Case cases[] = {
      {std::nullopt, "0.7.8", "latest"}, {true, "0.7.8", "beta"},           {false, "1.2.0-beta.3", "beta"},
      {std::nullopt, "1.2.0-Beta", "beta"}, {std::nullopt, "1.2.0-rc.1+beta", "beta"},
      {std::nullopt, "1.2.0-betas", "latest"}, {std::nullopt, "1.2.0-alpha", "latest"},
      {std::nullopt, "beta.1.2", "latest"},  // no pre-release part
  };
  for (const Case& c : cases) EXPECT_EQ(update_channel(c.test_plan, c.version), c.channel) << c.version;
}

TEST(EditionInfo, PublicBuildOffersOnlyChatAndKeepsTheKeyOrder) {
  const auto info = edition_info();
  std::vector<std::string> keys;
  // Collects keys in iteration order. app_name comes before app_identifier, which an object that
  // sorts its keys would reverse.
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_name", "app_identifier", "build_flavor", "capabilities",
                                            "default_locale", "analytics_enabled", "orvane_api_enabled",
                                            "website_url", "privacy_url", "terms_url", "help_center_url",
                                            "feedback_url"}));
  EXPECT_EQ(info["build_flavor"], "public");
  EXPECT_EQ(info["capabilities"].dump(),
            R"({"developer_settings":false,"agent_log_window":false,"agent_trace_viewer":false,)"
            R"("local_codex_runtime":false,"memory_learning_history":false,)"
            R"("screenshot_evidence_debug_labels":false,"chat":true})");
  EXPECT_EQ(info["privacy_url"], info["website_url"].get<std::string>() + "/privacy");
  EXPECT_EQ(info, edition_info());

  // The flavor argument is trimmed and case-folded before it is compared, but a near miss such as
  // internals falls back to public.
  EXPECT_EQ(edition_info(" Internal\n")["capabilities"]["developer_settings"], true);
  EXPECT_EQ(edition_info("internals")["build_flavor"], "public");
}

}  // namespace
}  // namespace orvane::app::shell
