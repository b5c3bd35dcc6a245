#pragma once
// An application handle over fakes: in-memory windows (all five, hidden),
// an owner-driven runtime on virtual time, and recording desktop services.
#include <memory>

#include "app/app_handle.h"
#include "app/ipc/invoke_handler.h"
#include "platform/fake/fake_desktop_services.h"
#include "platform/fake/fake_window_system.h"
#include "platform/fake/memory_credential_store.h"

namespace orvane::test {

struct FakeApp {
  FakeApp() { windows->create_windows(); }

  // Runs one command through the application's dispatcher, as the window's
  // page calls it, to its answer. join drives the owner-driven runtime (and
  // waits for blocking-pool work) until the call's task ends.
  Result<nlohmann::json> invoke(std::string command, nlohmann::json args = nlohmann::json::object(),
                                std::string window_label = "main") {
    app::ipc::InvokeHandler dispatcher(handle);
    platform::CommandRequest request{.window_label = std::move(window_label), .command = std::move(command), .args = std::move(args),
                                     .raw_body = {}, .headers = {}};
    auto answer = std::move(runtime.spawn(dispatcher.dispatch(std::move(request), {}))).join();
    return answer ? *answer : fail("no answer");
  }

  std::shared_ptr<platform::fake::FakeWindowSystem> windows = std::make_shared<platform::fake::FakeWindowSystem>();
  core::EventBus events{windows};
  core::runtime::Runtime runtime{{.worker_threads = 0, .virtual_time = true}};
  app::ManagedStates states;
  platform::fake::FakeOpener opener;
  platform::fake::FakeAutostart autostart;
  platform::MemoryCredentialStore credentials;
  platform::DeepLinks deep_links{*windows, {"orvane"}};
  int exit_code = -1;
  app::AppHandle handle{.windows = *windows,
                        .events = events,
                        .runtime = runtime,
                        .states = states,
                        .opener = opener,
                        .autostart = autostart,
                        .credentials = credentials,
                        .deep_links = deep_links,
                        .launch_args = {"/usr/bin/orvane"},
                        .window_state_file = {},
                        .request_exit = [this](int code) { exit_code = code; }};
};

}  // namespace orvane::test
