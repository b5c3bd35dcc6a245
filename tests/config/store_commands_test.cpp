#include <gtest/gtest.h>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/store/config_commands.h"
#include "config/store/config_file_state.h"
#include "config/store/config_transactions.h"
#include "log/log.h"
#include "store_fixture.h"

namespace orvane::config {
namespace {

using test::ConfigStoreTest;

const ProxyClientBuildCheck kProxyOk = [](const ProxyMode&, bool) -> Result<void> { return {}; };

bool logged(const log::Capture& capture, const std::string& line) {
  for (const std::string& message : capture.messages())
    if (message == line) return true;
  return false;
}

class ConfigCommandsTest : public ConfigStoreTest {
 protected:
  std::shared_ptr<LiveConfig> live_ = std::make_shared<LiveConfig>(default_app_config());
};

TEST_F(ConfigCommandsTest, FirstReadCreatesTheDefaultsThenReadsTheFile) {
  mark_config_missing("startup.load", "create_default");  // start-up could not create it
  auto first = get_config(*live_);
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, default_app_config());
  EXPECT_EQ(config_text(), serialize_app_config_pretty(default_app_config()));

  AppConfig edited = default_app_config();
  edited.language = "en";
  write_config(serialize_app_config_pretty(edited));
  EXPECT_EQ(get_config(*live_).value().language, "en");
  EXPECT_EQ(live_->get().language, "en");
}

TEST_F(ConfigCommandsTest, AFileDeletedWhileRunningIsReportedAndNotRecreated) {
  write_config(serialize_app_config_pretty(default_app_config()));
  ASSERT_TRUE(get_config(*live_).has_value());
  std::filesystem::remove(config_path());
  log::Capture capture;
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(get_config(*live_).error(), "配置文件在应用运行期间丢失，请恢复文件或重启应用");
  EXPECT_FALSE(std::filesystem::exists(config_path()));
  EXPECT_TRUE(logged(capture, "[ConfigFile] source=get_config file=config.json exists=false action=missing_after_ready"));
}

TEST_F(ConfigCommandsTest, AnInvalidFileBlocksSavesUntilItReadsAgain) {
  AppConfig live = default_app_config();
  live.language = "ja";
  live_->set(live);
  write_config("{");
  EXPECT_EQ(get_config(*live_).error(), "CONFIG_INVALID");
  EXPECT_EQ(config_file_state(), (ConfigFileState{ConfigFileState::Kind::invalid, "invalid_json"}));
  EXPECT_EQ(merge_incoming_config(default_app_config(), "frontend.save_config", *live_, kProxyOk).error(),
            "配置文件异常，已阻止覆盖现有配置: invalid_json");
  EXPECT_EQ(config_text(), "{");
  EXPECT_EQ(live_->get().language, "ja");

  write_config(serialize_app_config_pretty(default_app_config()));
  log::Capture capture;
  EXPECT_TRUE(get_config(*live_).has_value());
  EXPECT_TRUE(logged(capture, "[ConfigFile] source=get_config file=config.json action=read_ok previous=invalid"));
}

TEST_F(ConfigCommandsTest, InvalidUtf8IsAReadFailure) {
  write_config("{\"language\":\"\xff\"}");
  EXPECT_EQ(get_config(*live_).error(), "Failed to read config file: stream did not contain valid UTF-8");
  EXPECT_EQ(config_file_state(), (ConfigFileState{ConfigFileState::Kind::invalid, "read_failed"}));
}

// The page read the configuration, the native side then chose a microphone
// and signed in, and the page saves its copy with only the language changed.
TEST_F(ConfigCommandsTest, AStalePageSavesOnlyItsOwnChanges) {
  write_config(serialize_app_config_pretty(default_app_config()));
  const AppConfig read_by_page = get_config(*live_).value();
  ASSERT_TRUE(save_selected_audio_device(*live_, "audio.device_select", "USB Mic").has_value());
  ASSERT_TRUE(save_login_auth_state(*live_, "auth.login_backend", AuthState{UserProfile{"u1", "Ann", std::nullopt}})
                  .has_value());

  AppConfig sent = read_by_page;
  sent.language = "en";
  auto merged = merge_incoming_config(sent, "frontend.save_config", *live_, kProxyOk, read_by_page);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(merged->merged.language, "en");
  EXPECT_EQ(merged->merged.audio_device, "USB Mic");
  ASSERT_TRUE(merged->merged.auth && merged->merged.auth->user);
  EXPECT_EQ(merged->merged.auth->user->id, "u1");
  EXPECT_EQ(config_text(), serialize_app_config_pretty(merged->merged));

  // What the page did change stands, removals included: signing out drops the sign-in.
  AppConfig signed_out = merged->merged;
  signed_out.auth.reset();
  signed_out.audio_device = "system";
  auto second = merge_incoming_config(signed_out, "auth.logout_cleanup", *live_, kProxyOk, merged->merged);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(second->merged.auth);
  EXPECT_EQ(second->merged.audio_device, "system");
  EXPECT_EQ(second->merged.language, "en");

  // The hotkey rules still hold over the merged result: a page that drops
  // the unified hotkey mode is a stale snapshot whose hotkeys are not taken.
  AppConfig no_mode = second->merged;
  no_mode.hotkeys.unified_hotkey_mode.reset();
  auto third = merge_incoming_config(no_mode, "frontend.save_config", *live_, kProxyOk, second->merged);
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_EQ(third->merged.hotkeys, second->merged.hotkeys);
}

TEST_F(ConfigCommandsTest, BootstrapReportsAnUnusableStartup) {
  write_config(serialize_app_config_pretty(default_app_config()));
  EXPECT_TRUE(get_bootstrap_config(*live_, false).value().requires_restart);
  const auto value = bootstrap_config_value(get_bootstrap_config(*live_, true).value());
  EXPECT_EQ(value["requiresRestart"], false);
  EXPECT_EQ(value["config"]["config_version"], 3);
}

TEST_F(ConfigCommandsTest, MergeKeepsLiveHotkeysAndStoresTheMousePreset) {
  write_config(serialize_app_config_pretty(default_app_config()));
  ASSERT_TRUE(get_config(*live_).has_value());

  AppConfig incoming = default_app_config();
  incoming.language = "en";
  incoming.hotkeys.unified_hotkey_mode.reset();  // an older page's snapshot
  incoming.hotkeys.recording_hotkey = HotkeyCombo{};
  incoming.enable_mouse_trigger = true;
  incoming.mouse_trigger = MouseTriggerConfig{std::nullopt, MouseButton::left, MouseButton::right};
  auto merged = merge_incoming_config(incoming, "frontend.save_config", *live_, kProxyOk);
  ASSERT_TRUE(merged.has_value()) << merged.error();
  EXPECT_EQ(merged->merged.hotkeys, default_app_config().hotkeys);
  EXPECT_EQ(merged->merged.mouse_trigger, default_mouse_trigger_config());
  EXPECT_EQ(merged->merged.language, "en");
  EXPECT_EQ(config_text(), serialize_app_config_pretty(merged->merged));
  EXPECT_EQ(live_->get(), merged->merged);
}

TEST_F(ConfigCommandsTest, MergeChecksAChangedProxyAndRefusesAnUnusableOne) {
  write_config(serialize_app_config_pretty(default_app_config()));
  ASSERT_TRUE(get_config(*live_).has_value());
  const std::string before = config_text();
  AppConfig incoming = default_app_config();
  incoming.network = NetworkSettings{"manual", "localhost:7897"};
  EXPECT_EQ(merge_incoming_config(incoming, "s", *live_, kProxyOk).error(), "网络代理配置无效: 代理地址缺少主机");
  EXPECT_EQ(config_text(), before);
}

TEST_F(ConfigCommandsTest, CorrectionStatusFollowsTheLegacySwitch) {
  AppConfig config = default_app_config();
  config.legacy_ai_correction.enable_ai_correction.reset();
  live_->set(config);
  EXPECT_TRUE(check_ai_correction_status(*live_));
  config.legacy_ai_correction.enable_ai_correction = false;
  live_->set(config);
  EXPECT_FALSE(check_ai_correction_status(*live_));
}

TEST(FrontendConfigEvents, LabelsAreCleanedPerCharacter) {
  log::Capture capture;
  log_frontend_config_event("设置 page/1", "  ");
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"[FrontendConfig] source=___page_1 event=unknown"});
}

}  // namespace
}  // namespace orvane::config
