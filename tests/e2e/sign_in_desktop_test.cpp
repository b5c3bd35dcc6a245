// Signing in during a first start, in the real WebKitGTK main window: a new
// user walks onboarding to its model step and chooses the account's services;
// the sign-in dialog frames the account service's QR page (a stand-in on this
// machine) inside the main window, the phone's confirmation arrives through
// the polls, and onboarding completes with the user signed in.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "e2e/webkit_desktop.h"
#include "support/fake_account_service.h"
#include "support/files.h"

namespace orvane {
namespace sign_in_desktop_test {

using nlohmann::json;
using test::AccountRoute;

TEST(SignInDesktop, OnboardingsModelStepSignsInThroughTheQrPageInTheMainWindow) {
  test::FakeAccountService account;
  account::ScopedAccountServiceOverride account_override(account::AccountService{account.base_url(), ""});
  const std::string qr_page = account.serve_wechat_qr_page();
  // Scripted before the login's own replies, so that it answers first.
  account.on(AccountRoute::wechat_authorize,
             test::HttpReply::json(json{{"url", qr_page}, {"state", "state-1"}}.dump()));
  account.script_wechat_login("token-1", "user-1", "微信用户");
  // Every poll is pending until the phone confirms.
  std::atomic<bool> confirmed = false;
  account.server().set_gate([&](const test::RecordedRequest& request) -> std::optional<test::HttpReply> {
    if (confirmed || !request.target.starts_with("/auth/wechat/poll")) return std::nullopt;
    return test::HttpReply::json(R"({"status":"pending"})");
  });

  test::WebKitDesktop desktop;
  ASSERT_TRUE(desktop.start({.open_external = {}, .allow_loopback_http_frames = true}));
  ASSERT_TRUE(desktop.walk_onboarding_to_model_step());
  ASSERT_EQ(desktop.read("document.querySelector('.onboarding-model.chosen').textContent.includes('Orvane')"), true)
      << "the account's services are the first choice";
  ASSERT_TRUE(desktop.press("Return"));

  // The dialog waits on the QR page, which loaded in its frame and took the dialog's stylesheet.
  ASSERT_TRUE(desktop.wait_for(
      "document.querySelector('.sign-in-dialog.sign-in-onboarding iframe.sign-in-frame:not(.loading)')"));
  ASSERT_TRUE(desktop.windows->run_until([&] { return !account.requests(AccountRoute::wechat_qr_shown).empty(); },
                                         std::chrono::seconds(30)))
      << "the framed QR page did not run";
  const auto framed = account.requests(AccountRoute::wechat_qr_page);
  ASSERT_EQ(framed.size(), 1u);
  EXPECT_NE(framed[0].target.find("login_type=jssdk"), std::string::npos) << framed[0].target;
  EXPECT_EQ(account.requests(AccountRoute::wechat_qr_shown)[0].target, "/qr/shown?title=none");
  EXPECT_EQ(desktop.read("document.querySelector('.sign-in-frame').getAttribute('src').startsWith('" +
                         account.base_url() + "/qr?appid=wx1')"),
            true);

  // Escape closes the dialog and gives the keyboard back to the button that
  // opened it, where Return opens it again.
  const std::string finish = "document.querySelector('.onboarding [data-step-focus]')";
  ASSERT_TRUE(desktop.press("Escape"));
  ASSERT_TRUE(desktop.wait_for("!document.querySelector('.sign-in-dialog') && document.activeElement === " + finish));
  ASSERT_TRUE(desktop.press("Return"));
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.sign-in-dialog iframe.sign-in-frame')"));

  // The phone confirms: the code is exchanged and onboarding completes signed in.
  confirmed = true;
  ASSERT_TRUE(desktop.wait_for("document.querySelector('.app-frame')", std::chrono::seconds(60)));
  EXPECT_EQ(desktop.read("document.querySelector('.sign-in-dialog') === null"), true);
  EXPECT_TRUE(desktop.wait_for("document.querySelector('.sidebar').innerText.includes('微信用户')"));
  EXPECT_EQ(desktop.read("localStorage.getItem('hasCompletedOnboarding')"), "true");
  ASSERT_EQ(account.requests(AccountRoute::wechat_exchange).size(), 1u);
  EXPECT_NE(account.requests(AccountRoute::wechat_exchange)[0].body.find("code-1"), std::string::npos);
  const json config = json::parse(test::read_file(desktop.config_dir() / "config.json"), nullptr, false);
  ASSERT_TRUE(config.is_object()) << "no config.json";
  EXPECT_EQ(config["auth"]["user"]["id"], "user-1") << config.dump();
}

}  // namespace sign_in_desktop_test
}  // namespace orvane
