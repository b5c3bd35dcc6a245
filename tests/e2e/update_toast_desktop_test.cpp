// The update toast of the real WebKitGTK main window: the shell's start-up
// check finds a release on the update server (a TLS stand-in on this
// machine), and the toast's button leads to the about section's dialog,
// which shows the release's version, date and notes.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "core/platform_info.h"
#include "e2e/webkit_desktop.h"
#include "support/http_test_server.h"
#include "support/tls_front.h"
#include "update/update_service.h"

namespace orvane {
namespace update_toast_desktop_test {

using nlohmann::json;

TEST(UpdateToastDesktop, TheToastsDialogShowsTheReleasesNotesAndDate) {
  test::TestCertificates certificates;
  test::HttpTestServer server;
  test::TlsFront front{certificates, server.port()};
  const json entry = {{"url", front.url("/pkg.tar.gz")}, {"signature", "sig"}};
  const json manifest = {{"version", "0.7.9"},
                         {"notes", "修复录音\n\n更快启动"},
                         {"pub_date", "2026-12-01T08:00:00+08:00"},
                         {"platforms", {{"linux-" + core::platform_info().arch + "-tarball", entry}}}};
  server.on("GET", "/linux/latest.json", test::HttpReply::json(manifest.dump()));

  test::WebKitDesktop desktop;
  // An installed release under the desktop's data folder, the only kind that is offered updates.
  const auto installed = desktop.config_dir().parent_path() / "data" / "orvane" / "versions" / "0.7.8" / "bin" / "orvane";
  update::ScopedUpdateServiceOverride service{{front.url(), "", certificates.ca_file().string(), installed}};
  ASSERT_TRUE(desktop.start());
  ASSERT_TRUE(desktop.windows->window("main")->show());
  // A user past the first start: onboarding done and the news seen.
  ASSERT_TRUE(desktop.wait_for("location.protocol === 'orvane-app:' && document.readyState === 'complete'"));
  desktop.read("localStorage.setItem('hasCompletedOnboarding', 'true');"
               "localStorage.setItem('hasSeenWhatsNew_v0.7.0', 'true'); location.reload()");

  ASSERT_TRUE(desktop.click(test::WebKitDesktop::button("", "前往更新")));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.update-dialog')"));
  EXPECT_EQ(desktop.read("document.querySelector('.update-dialog .update-version').textContent"), "v0.7.9");
  EXPECT_EQ(desktop.read("document.querySelector('.update-dialog').textContent.includes("
                         "new Date('2026-12-01T08:00:00+08:00').toLocaleDateString('zh-CN'))"),
            true)
      << desktop.read("document.querySelector('.update-dialog').textContent");
  EXPECT_EQ(desktop.read("[...document.querySelectorAll('.update-dialog .update-notes p')].map((p) => p.textContent)"),
            json::array({"修复录音", "更快启动"}));
}

}  // namespace update_toast_desktop_test
}  // namespace orvane
