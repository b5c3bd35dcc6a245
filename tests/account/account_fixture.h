#pragma once
// The application over fakes, signed in to nobody, with the account service
// played by a loopback stand-in and config.json in a temporary folder. The
// runtime is driven by the test on virtual time; the HTTP requests are real.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "app/startup/startup_config.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_file_state.h"
#include "core/config_dir.h"
#include "fake_app/fake_application.h"
#include "log/log.h"
#include "platform_fake/fake_window_system.h"
#include "state/app_state.h"
#include "support/fake_account_service.h"
#include "support/temp_dir.h"

namespace orvane::test {

class AccountTest : public ::testing::Test {
 protected:
  AccountTest() {
    config::reset_config_file_state();
    app::startup::load_startup_config(*state);  // a fresh profile's config.json, loaded
    app.windows->create_windows();
    app.states.state.manage(state);
  }

  std::optional<std::string> stored_token() { return config::load_auth_token(app.credentials); }

  // config.json as it is on disk.
  nlohmann::json config_on_disk() const {
    std::ifstream file(core::app_config_dir().value() / "config.json");
    return nlohmann::json::parse(file, nullptr, false);
  }

  // The log lines of the session and login flows at INFO and above, in order.
  std::vector<std::string> auth_lines() const {
    std::vector<std::string> lines;
    for (auto& line : log.lines()) {
      if (line.level <= log::Level::info && line.message.starts_with("[Auth]")) lines.push_back(std::move(line.message));
    }
    return lines;
  }

  std::vector<std::string> lines_starting(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (auto& line : log.messages()) {
      if (line.starts_with(prefix)) lines.push_back(std::move(line));
    }
    return lines;
  }

  TempDir base;
  core::ScopedConfigBaseOverride config_base{base.path()};
  FakeAccountService service;
  account::ScopedAccountServiceOverride account{{service.base_url(), ""}};
  FakeApplication<platform::fake::FakeWindowSystem> app{std::make_shared<platform::fake::FakeWindowSystem>(),
                                                        {.worker_threads = 0, .virtual_time = true}};
  std::shared_ptr<state::AppState> state = state::new_app_state();
  log::Capture log;
};

}  // namespace orvane::test
