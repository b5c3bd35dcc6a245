#pragma once
// The running application over fakes, for the tests and test hosts that run
// the real command table, start-up and subsystems: the application as the
// process builds it, around a window system the caller chooses (in-memory
// windows, or WebKitGTK ones under Xvfb), with its own runtime, an in-memory
// opener, autostart entry, credential store, single instance and tray, and
// the fake desktop. Exit and restart requests are counted, not carried out.
#include <atomic>
#include <concepts>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/startup/setup_app.h"
#include "core/runtime/runtime.h"
#include "fake_app/fake_desktop.h"
#include "platform/app_identity.h"
#include "config/store/config_file_state.h"
#include "platform_fake/fake_desktop_services.h"
#include "platform_fake/fake_installed_apps.h"
#include "platform_fake/memory_credential_store.h"

namespace orvane::test {

template <std::derived_from<platform::WindowSystem> Windows>
class FakeApplication {
 public:
  // `launch_args`: this process's arguments as the desktop started it.
  // `credential_store`: where the login token is kept; null: `credentials`, in memory.
  explicit FakeApplication(std::shared_ptr<Windows> window_system, core::runtime::RuntimeOptions runtime_options = {},
                           std::filesystem::path window_state_file = {},
                           std::vector<std::string> launch_args = {"/usr/bin/orvane"},
                           platform::CredentialStore* credential_store = nullptr)
      : windows(std::move(window_system)),
        application({.windows = windows,
                     .runtime_options = std::move(runtime_options),
                     .opener = opener,
                     .autostart = autostart,
                     .credentials = credential_store ? *credential_store : credentials,
                     .installed_apps = installed_apps,
                     .deep_link_schemes = {std::string(platform::kDeepLinkScheme),
                                           std::string(platform::kLoginCallbackScheme)},
                     .launch_args = std::move(launch_args),
                     .window_state_file = std::move(window_state_file),
                     .request_exit = [this](int code) { record_exit(code); },
                     .restart = [this] { ++restarts; return Result<void>{}; },
                     .replace_process = [this](update::ProcessReplacement next) { record_replacement(std::move(next)); }}) {
    // A fake application starts as a fresh process does: no configuration file seen yet.
    config::reset_config_file_state();
  }
  // The application's shutdown: hooks and capture first, then the runtime, then state.
  ~FakeApplication() { application.shutdown(); }
  FakeApplication(const FakeApplication&) = delete;
  FakeApplication& operator=(const FakeApplication&) = delete;

  // Start-up as the application runs it, over the fake single instance, tray
  // and desktop; `create_windows` creates the windows, hidden. The rest of the
  // start-up follows at once (no page to wait for). Once per process.
  Result<app::startup::SetupOutcome> setup(std::function<Result<void>()> create_windows) {
    const app::DesktopServices services = desktop.services();
    auto outcome = app::startup::setup_app(handle, {.single_instance = single_instance,
                                                    .tray = tray,
                                                    .on_second_instance = nullptr,
                                                    .prepare_windows = nullptr,
                                                    .create_windows = std::move(create_windows),
                                                    .desktop = services});
    if (!outcome || *outcome != app::startup::SetupOutcome::running) return outcome;
    if (auto finished = app::startup::finish_setup(handle, tray, services); !finished) return fail(finished.error());
    return outcome;
  }

  // Owner-driven runtimes: runs one command through the application's
  // dispatcher, as the window's page calls it, to its answer (join drives the
  // runtime, and waits for blocking-pool work, until the call's task ends).
  Result<nlohmann::json> invoke(std::string command, nlohmann::json args = nlohmann::json::object(),
                                std::string window_label = "main") {
    auto answer = dispatch(std::move(command), std::move(args), std::move(window_label));
    return answer ? platform::answer_value(*answer) : fail("no answer");
  }

  // The same call's answer as the JSON text the page receives.
  Result<std::string> invoke_text(std::string command, nlohmann::json args = nlohmann::json::object()) {
    auto answer = dispatch(std::move(command), std::move(args), "main");
    if (!answer) return fail("no answer");
    if (!*answer) return fail(answer->error());
    return (*answer)->to_json_text();
  }

  std::shared_ptr<Windows> windows;
  platform::fake::FakeOpener opener;
  platform::fake::FakeAutostart autostart;
  platform::MemoryCredentialStore credentials;
  platform::fake::FakeInstalledApps installed_apps;
  platform::fake::FakeSingleInstance single_instance;
  platform::fake::FakeTray tray;
  FakeDesktop desktop;

  std::atomic<int> exits = 0;       // exit requests, the command table's and the framework's
  std::atomic<int> exit_code = -1;  // the last one's code; -1 before any
  std::atomic<int> restarts = 0;
  // The versions an install handed the process over to, in order.
  std::vector<update::ProcessReplacement> replacements() const {
    std::lock_guard lock(replacements_mutex_);
    return replacements_;
  }
  // Runs after an exit request is counted (a desktop test ends its event loop here). Set before the first command.
  std::function<void(int code)> on_exit;

  app::Application application;
  core::runtime::Runtime& runtime = application.handle.runtime;
  core::EventBus& events = application.events;
  app::ManagedStates& states = application.states;
  app::AppHandle& handle = application.handle;
  app::ipc::InvokeHandler& commands = application.commands;
  platform::FrameworkCommands& framework = application.framework;

 private:
  auto dispatch(std::string command, nlohmann::json args, std::string window_label) {
    platform::CommandRequest request{.window_label = std::move(window_label), .command = std::move(command),
                                     .args = std::move(args), .raw_body = {}, .headers = {}};
    return std::move(runtime.spawn(commands.dispatch(std::move(request), {}))).join();
  }

  void record_replacement(update::ProcessReplacement next) {
    std::lock_guard lock(replacements_mutex_);
    replacements_.push_back(std::move(next));
  }

  mutable std::mutex replacements_mutex_;
  std::vector<update::ProcessReplacement> replacements_;

  void record_exit(int code) {
    exit_code = code;
    ++exits;
    if (on_exit) on_exit(code);
  }
};

}  // namespace orvane::test
