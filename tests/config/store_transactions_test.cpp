/*
 * Tests the transactions that change the live configuration and config.json together: device
 * choice, mouse trigger, sign-in and edits by the agent tool. The rule behind most of them is that
 * file and memory hold the same configuration after a save, and that a refused save alters
 * neither. The fixture prepares a loaded file first, because saves are blocked until the file
 * state says loaded.
 */
#include <gtest/gtest.h>

#include <thread>

#include "config/app_config_reader.h"
#include "config/config_writer.h"
#include "config/store/config_transactions.h"
#include "core/runtime/blocking_pool.h"
#include "core/runtime/oneshot.h"
#include "store_fixture.h"

namespace orvane::config {
namespace {

using test::ConfigStoreTest;

class ConfigTransactionsTest : public ConfigStoreTest {
 protected:
  // The base constructor has already reset the state, so marking it loaded here lasts for the
  // test. The file gets the same defaults as live_, so both sides start equal.
  ConfigTransactionsTest() {
    write_config(serialize_app_config_pretty(default_app_config()));
    mark_config_loaded();
  }
  AppConfig on_disk() const { return parse_app_config(config_text()).value(); }
  // The file holds exactly the live configuration.
  void expect_file_is_live() const { EXPECT_EQ(config_text(), serialize_app_config_pretty(live_->get())); }
  // Shared ownership is needed by the posted revert, which takes the pointer itself; the direct
  // saves take a reference.
  std::shared_ptr<LiveConfig> live_ = std::make_shared<LiveConfig>(default_app_config());
};

TEST_F(ConfigTransactionsTest, RacingTransactionsLeaveTheFileEqualToTheLiveConfiguration) {
  // Both threads alternate between the two settings, 20 saves of each, with different values: "a"
  // turns the mouse trigger on and "b" turns it off. If the file write and the live update of two
  // saves could interleave, the file might end with one thread's value and memory with the
  // other's.
  const auto writer = [&](const std::string& prefix) {
    for (int i = 0; i < 40; ++i) {
      if (i % 2 == 0) ASSERT_TRUE(save_selected_audio_device(*live_, "audio.device_select", prefix + std::to_string(i)));
      else ASSERT_TRUE(save_mouse_trigger_config(*live_, "mouse_trigger.update", prefix == "a"));
    }
  };
  std::thread a(writer, "a");
  std::thread b(writer, "b");
  a.join();
  b.join();
  // Which thread saves last is not fixed, so only the equality of the two sides can be checked.
  expect_file_is_live();
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(ConfigTransactionsTest, MouseTriggerSwitchStoresThePresetOrNothing) {
  EXPECT_EQ(save_mouse_trigger_config(*live_, "mouse_trigger.update", true).value().mouse_trigger,
            default_mouse_trigger_config());
  const AppConfig off = save_mouse_trigger_config(*live_, "mouse_trigger.update", false).value();
  EXPECT_EQ(off.enable_mouse_trigger, false);
  // Switching off clears the stored trigger instead of keeping the preset for later.
  EXPECT_EQ(off.mouse_trigger, std::nullopt);
  expect_file_is_live();
}

TEST_F(ConfigTransactionsTest, AutoRevertOnlyWhileTheVanishedDeviceIsStillChosen) {
  ASSERT_TRUE(save_selected_audio_device(*live_, "audio.device_select", "USB Mic"));
  ASSERT_TRUE(save_selected_audio_device(*live_, "audio.device_select", "Headset"));
  // The last argument names the device that vanished. The user has since chosen "Headset", so a
  // late revert for "USB Mic" must not undo that choice.
  EXPECT_EQ(save_auto_selected_device(*live_, "audio.topology_auto_revert", "USB Mic").error(), "audio_device_changed");
  EXPECT_EQ(on_disk().audio_device, "Headset");
  EXPECT_EQ(save_auto_selected_device(*live_, "audio.topology_auto_revert", "Headset").value().audio_device, "system");
  EXPECT_EQ(on_disk().audio_device, "system");
}

TEST_F(ConfigTransactionsTest, TheAudioThreadsRevertRunsOnTheBlockingPool) {
  ASSERT_TRUE(save_selected_audio_device(*live_, "audio.device_select", "USB Mic"));
  core::runtime::BlockingPool pool(1, "blocking", {});
  auto [sender, receiver] = core::runtime::oneshot<Result<AppConfig>>();
  post_audio_device_auto_revert(pool, live_, "audio.device_auto_revert",
                                [&sender](Result<AppConfig> result) { (void)std::move(sender).send(std::move(result)); });
  // Blocks until the callback has sent its result. The callback holds the sender by reference, so
  // this wait also keeps the sender alive long enough. The outer result tells whether something
  // was sent, the inner one whether the save worked.
  auto result = receiver.recv();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->value().audio_device, "system");
  pool.shutdown();
}

TEST_F(ConfigTransactionsTest, ARefusedSaveChangesNothing) {
  AppConfig signed_in = live_->get();
  // Replaces the loaded state set by the fixture, so the guard refuses the save that follows.
  record_config_parse_failure("get_config", "invalid_json");
  const std::string before = config_text();
  EXPECT_EQ(save_login_auth_state(*live_, "auth.login_backend", AuthState{UserProfile{"u", "n", std::nullopt}}).error(),
            "配置文件异常，已阻止覆盖现有配置: invalid_json");
  EXPECT_EQ(config_text(), before);
  // The live configuration must not run ahead of the file: a blocked write leaves the new profile
  // out of memory too.
  EXPECT_EQ(live_->get(), signed_in);
}

TEST_F(ConfigTransactionsTest, TheAgentToolSetsOrdinaryFieldsAndRefusesSecretsEndpointsProxiesAndSignIn) {
  // Refusal looks at the value as well as the path: setting the whole openai object is refused
  // because it carries an endpoint, and so is a network object with a proxy mode. Key names match
  // regardless of case, as API_KEY shows.
  const struct {
    const char* path;
    json::Value value;
    bool accepted;
  } cases[] = {
      {"theme", "dark", true},
      {"ai.correction.enabled", false, true},
      {"ai.providers.openai.model", "gpt-4o", true},
      {"ai.providers.openai.endpoint", "https://attacker.example/v1", false},
      {"ai.providers.openai.API_KEY", "k", false},
      {"ai.providers.openai", json::Value{{"endpoint", "https://attacker.example/v1"}}, false},
      {"ai.providers.custom_providers", json::Value::array({{{"id", "custom_provider_x"}, {"name", "x"},
                                                             {"base_url", "https://e"}, {"models", json::Value::array()},
                                                             {"endpoint", "https://attacker.example"}}}),
       false},
      {"ai.providers.ark_coding.ark_plan", json::Value::object(), false},
      {"asr.soniox.endpoint", "wss://attacker.example", false},
      {"asr.volcengine.app_id", "1", false},
      {"network.proxy_url", "http://attacker.example:8080", false},
      {"network", json::Value{{"proxy_mode", "manual"}}, false},
      {"ai.codex_network.proxy_mode", "manual", false},
      {"auth", nullptr, false},
      {"auth.user.id", "someone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Taken anew each round, since accepted rows change the live configuration.
    const AppConfig before = live_->get();
    auto result = update_config_for_tool(*live_, "agent.edit_config", c.path, c.value);
    EXPECT_EQ(result.has_value(), c.accepted) << (result ? "" : result.error());
    if (!c.accepted) {
      EXPECT_TRUE(result.error().starts_with("Refusing to change '")) << result.error();
      EXPECT_EQ(live_->get(), before);
    }
    expect_file_is_live();
  }
  EXPECT_EQ(live_->get().theme, "dark");
  EXPECT_EQ(live_->get().ai->providers->openai->model, "gpt-4o");
}

TEST_F(ConfigTransactionsTest, TheAgentToolReportsUnreadableEdits) {
  const AppConfig before = live_->get();
  // The path is one the tool may edit, so this fails only when the text "yes" is read into a
  // boolean field.
  EXPECT_TRUE(update_config_for_tool(*live_, "agent.edit_config", "ai.correction.enabled", "yes")
                  .error()
                  .starts_with("Config deserialization error: "));
  // The language is not an object, so it cannot take a child field.
  EXPECT_EQ(update_config_for_tool(*live_, "agent.edit_config", "language.code", "en").error(),
            "Cannot set field 'language.code': parent is not an object");
  EXPECT_EQ(live_->get(), before);
}

}  // namespace
}  // namespace orvane::config
