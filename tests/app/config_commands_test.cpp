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
  EXPECT_EQ(app.invoke("repair_config").error(),
            "state not managed for field `state` on command `repair_config`. You must call `.manage()` before using "
            "this command");

  const auto dir = core::app_config_dir().value();
  std::ofstream(dir / "config.json") << "{ damaged";
  auto state = state::new_app_state();
  state->auth_token->put("token-1");
  app.states.state.manage(state);
  ASSERT_TRUE(config::store_auth_token(app.credentials, "token-1"));

  EXPECT_EQ(app.invoke("repair_config"), json("reset_default"));
  EXPECT_FALSE(state->auth_token->has_value());
  EXPECT_EQ(config::load_auth_token(app.credentials), std::nullopt);

  // A valid file is left alone, and so is the session.
  state->auth_token->put("token-2");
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
  ASSERT_EQ(app.invoke("save_config", {{"config", edited}, {"source", "settings.page"}}), json(nullptr));

  const auto dir = core::app_config_dir().value();
  std::ifstream file(dir / "config.json");
  const json on_disk = json::parse(file);
  EXPECT_EQ(on_disk["remove_trailing_period"], false);
  EXPECT_EQ(state::current_app_config(*state).remove_trailing_period, false);

  auto refused = app.invoke("save_config", {{"config", json::array({1})}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("invalid args `config` for command `save_config`: ")) << refused.error();
}

}  // namespace
}  // namespace orvane::app::ipc
