/*
 * Drives the repair, save and hotkey check commands through a fake application, with a temporary
 * configuration folder for each test. The application state has to be managed before a command can
 * use it. A configuration travels as the page would send it: get_config answers JSON, the test
 * edits a copy, and validate_hotkey_config or save_config takes it back. A save must show both in
 * config.json and in the live state.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "config/secure_storage/token_store.h"
#include "core/config_dir.h"
#include "state/app_state.h"
#include "support/temp_dir.h"

namespace orvane::app::ipc {
namespace {

using nlohmann::json;

TEST(RepairConfigCommand, ReplacingADamagedFileEndsTheSession) {
  test::TempDir base;
  core::ScopedConfigBaseOverride config_base(base.path());
  test::FakeApp app;
  // The state is not managed yet, so the command is refused by name before it touches any file.
  EXPECT_EQ(app.invoke("repair_config").error(),
            "state not managed for field `state` on command `repair_config`. You must call `.manage()` before using "
            "this command");

  const auto dir = core::app_config_dir().value();
  // The object is never closed, so the file cannot be parsed.
  std::ofstream(dir / "config.json") << "{ damaged";
  auto state = state::new_app_state();
  state->auth_token->put("token-1");
  app.states.state.manage(state);
  // The session lives in two places, the state's memory and the credential store; a reset must
  // empty both.
  ASSERT_TRUE(config::store_auth_token(app.credentials, "token-1"));

  EXPECT_EQ(app.invoke("repair_config"), json("reset_default"));
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_EQ(config::load_auth_token(app.credentials), std::nullopt);

  // A valid file is left alone, and so is the session.
  state->auth_token->put("token-2");
  // The first repair left a valid default file behind, so this one finds nothing to replace.
  EXPECT_EQ(app.invoke("repair_config"), json("already_valid"));
  EXPECT_TRUE(state->auth_token->has_value());
}

TEST(SaveConfigCommand, WritesTheFrontEndsConfigurationAndRefusesAMalformedOne) {
  test::TempDir base;
  core::ScopedConfigBaseOverride config_base(base.path());
  test::FakeApp app;
  auto state = state::new_app_state();
  app.states.state.manage(state);

  auto loaded = app.invoke("get_config");
  ASSERT_TRUE(loaded) << loaded.error();
  json edited = *loaded;
  edited["remove_trailing_period"] = false;
  // The page sends back the whole configuration, not only the changed field. The source is
  // optional: the refused call below goes without it.
  ASSERT_EQ(app.invoke("save_config", {{"config", edited}, {"source", "settings.page"}}), json(nullptr));

  const auto dir = core::app_config_dir().value();
  std::ifstream file(dir / "config.json");
  const json on_disk = json::parse(file);
  EXPECT_EQ(on_disk["remove_trailing_period"], false);
  EXPECT_EQ(state::current_app_config(*state).remove_trailing_period, false);

  // An array cannot be read as a configuration, so the call fails on its argument and nothing is
  // saved.
  auto refused = app.invoke("save_config", {{"config", json::array({1})}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid args `config` for command `save_config`: ")) << refused.error();
}

// The page's check before a save answers what the save itself refuses with.
TEST(ValidateHotkeyConfigCommand, AnswersTheSavesOwnRefusals) {
  test::TempDir base;
  core::ScopedConfigBaseOverride config_base(base.path());
  test::FakeApp app;
  auto state = state::new_app_state();
  app.states.state.manage(state);
  auto loaded = app.invoke("get_config");
  ASSERT_TRUE(loaded) << loaded.error();
  // The live configuration has no unified mode here, which is the starting point each case is
  // reset to.
  config::AppConfig legacy = state::current_app_config(*state);
  legacy.hotkeys.unified_hotkey_mode.reset();

  const json none = nullptr;
  auto combo = [](std::initializer_list<const char*> keys) { return json{{"keys", keys}, {"block_keys", true}}; };
  // A null mode selects the older pair of recording and freemode keys. No refusal means that both
  // the check and the save accept the case.
  struct Case {
    const char* name;
    json unified_mode, unified, recording, freemode;
    std::optional<std::string> refusal;
  };
  // Examples of the rules: right Alt alone passes because it is a modifier, A alone fails because
  // it is a plain letter, and Ctrl+Shift+Alt+F1 fails with 4 keys against a limit of 3. F8 and F9
  // pass as different function keys; the same combination twice does not.
  const Case cases[] = {
      {"unified right Alt", "ShortPressRecord", combo({"RAlt"}), none, none, std::nullopt},
      {"unified four keys", "ShortPressRecord", combo({"LCtrl", "LShift", "LAlt", "F1"}), none, none,
       "快捷键最多支持 3 个键"},
      {"unified letter alone", "ShortPressRecord", combo({"A"}), none, none,
       "快捷键必须包含至少一个修饰键（Ctrl/Shift/Alt/Win）或非字母数字键（如功能键、符号键等）"},
      {"legacy pair", none, none, combo({"F8"}), combo({"F9"}), std::nullopt},
      {"legacy pair alike", none, none, combo({"LCtrl", "F9"}), combo({"LCtrl", "F9"}),
       "按着说快捷键和自由说快捷键不能相同"},
      {"legacy Esc alone", none, none, combo({"Escape"}), none,
       "Esc 键被保留用于取消正在运行的 Agent，不能单独作为快捷键"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state->config->set(legacy);  // a unified live setting would keep a legacy save from replacing it
    // Each case edits a new copy of the loaded configuration, so no key set by an earlier case
    // carries over.
    json edited = *loaded;
    edited["unified_hotkey_mode"] = c.unified_mode;
    edited["unified_hotkey"] = c.unified;
    edited["recording_hotkey"] = c.recording;
    edited["freemode_hotkey"] = c.freemode;
    // These two are null in each case, so the outcome depends on the mode and the three
    // combinations alone.
    edited["windows_recording_key"] = none;
    edited["windows_freemode_key"] = none;
    const auto checked = app.invoke("validate_hotkey_config", {{"config", edited}});
    const auto saved = app.invoke("save_config", {{"config", edited}});
    if (c.refusal) {
      // Fatal, because reading the error of a result that succeeded is not allowed.
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), *c.refusal);
    } else {
      EXPECT_EQ(checked, json(nullptr)) << (checked ? "" : checked.error());
      EXPECT_EQ(saved, json(nullptr)) << (saved ? "" : saved.error());
    }
  }

  // The save repairs a unified setting without its combination; the check still names it.
  json unset = *loaded;
  // The loaded mode is kept and only its combination removed.
  unset["unified_hotkey"] = none;
  EXPECT_EQ(app.invoke("validate_hotkey_config", {{"config", unset}}).error(), "统一快捷键未设置");
  EXPECT_TRUE(app.invoke("validate_hotkey_config", {{"config", json::array({1})}})
                  .error()
                  .starts_with("invalid args `config` for command `validate_hotkey_config`: "));
}

}  // namespace
}  // namespace orvane::app::ipc
