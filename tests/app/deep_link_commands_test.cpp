#include <gtest/gtest.h>

#include "app/shell/second_instance.h"
#include "fake_app/fake_application.h"
#include "platform_fake/fake_window_system.h"

namespace orvane::app {
namespace {

using nlohmann::json;

// The link the desktop started the application with, and the one of a later
// launch, are what the page reads.
TEST(DeepLinkCommands, ColdStartAndSecondLaunchLinksReachThePage) {
  test::FakeApplication<platform::fake::FakeWindowSystem> app(
      std::make_shared<platform::fake::FakeWindowSystem>(), {.worker_threads = 0, .virtual_time = true}, {},
      {"/usr/bin/orvane", "orvane://auth/callback?code=cold"});
  app.windows->create_windows();
  EXPECT_EQ(app.invoke("get_current_deep_link_urls"), json::array({"orvane://auth/callback?code=cold"}));

  shell::on_second_instance(app.handle, {"/usr/bin/orvane", "orvane://auth/callback?code=warm"},
                            [] { return std::optional<bool>(false); });
  EXPECT_EQ(app.invoke("get_current_deep_link_urls"), json::array({"orvane://auth/callback?code=warm"}));
}

}  // namespace
}  // namespace orvane::app
