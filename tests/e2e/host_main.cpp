// The end-to-end host: the real command dispatcher, start-up and subsystems
// over the platform fakes, with the embedded pages and the loopback bridge on
// 127.0.0.1 so that a browser drives the real back end. Prints
// "listening on http://127.0.0.1:<port>" once ready and runs until its
// standard input closes.
//
//   orvane_e2e_host --config-base <folder> [--account-service <base URL>] [--secret-service]
//                   [--stored-login-token <token>] [--link <URL>] [--desktop-apps]
//
// --account-service points the account flows at a stand-in; --secret-service
// keeps the login token in the session's Secret Service instead of in memory;
// --stored-login-token starts with that token already in the (in-memory)
// credential store, as after an earlier sign-in; --link starts the
// application as the desktop does when it opens a link; --desktop-apps lists
// the installed applications of the desktop entries GIO finds (a test points
// XDG_DATA_DIRS at a fixture folder), read once at start-up, with the image
// files their Icon keys name.
//
// Test controls (HTTP on the same port):
//   POST /__test/emit?event=<name>[&window=<label>]   body: payload JSON ("null" when empty)
//   GET  /__test/windows        every fake window: visible, focused, position, size, requests
//   GET  /__test/state          restart and exit requests, calls made to the host and those it has
//                               answered, clipboard writes, what the opener was asked to open ("url https://...")
//   POST /__test/hotkey?action=press|release   the configured hotkey's keys go down or up
//   POST /__test/microphone?level=<0..1>&plugged=true|false   the microphone (plugged in at the start)
//   POST /__test/advance?ms=<n>                time passes: the microphone plays on, timers fire
//   POST /__test/hold?command=<name>           calls of that command wait (a late answer) ...
//   POST /__test/release?command=<name>        ... until it is released
//   POST /__test/services       starts (once) a fake Volcengine speech service and a fake
//                               language model that corrects every text to "你好，Orvane。":
//                               {"volcengine": "<ws endpoint>", "llm": "<base URL>"}
//   POST /__test/write-fault?active=true|false  file writes are refused with "Permission denied",
//                                               as a read-only or locked file refuses them
//   POST /__test/model-server   the local model's downloads come from a loopback server that
//                               sends the test model in four pieces and holds after the first
//                               until ?release=true; a later request gets the rest (a range)
//
// The host's clock is virtual: the runtime's timers and the desktop's fire
// only as /__test/advance moves it.
#include <condition_variable>
#include <cstdio>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <fmt/format.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>

#include "account/account_service.h"
#include "app/shell/window_events.h"
#include "asr/local/model_manager.h"
#include "asr/local/net_download_transport.h"
#include "core/atomic_file_faults.h"
#include "config/secure_storage/token_store.h"
#include "core/config_dir.h"
#include "e2e/loopback_server.h"
#include "e2e/relay_window_system.h"
#include "fake_app/fake_application.h"
#include "log/logging_setup.h"
#include "platform/embedded_asset_table.h"
#include "platform_fake/memory_credential_store.h"
#include "platform/ipc_router.h"
#include "platform_linux/gio_installed_apps.h"
#include "platform_linux/secret_credential_store.h"
#include "state/app_state.h"
#include "support/fake_language_model_server.h"
#include "support/fake_volcengine_server.h"
#include "support/files.h"
#include "support/http_test_server.h"

namespace {

using nlohmann::json;
using namespace orvane;

// The keys of the configured hotkey: the unified one, else the hold-to-record one.
std::vector<input::HotkeyKey> configured_hotkey() {
  auto state = state::try_app_state();
  if (!state) return {};
  const config::HotkeyConfig hotkeys = state::current_app_config(*state).hotkeys;
  const auto& combo = hotkeys.unified_hotkey_mode ? hotkeys.unified_hotkey : hotkeys.recording_hotkey;
  return combo ? combo->keys : std::vector<input::HotkeyKey>{};
}

// Icon look-ups by theme name need the toolkit's main thread, which this host
// does not run: they are refused, and only icon files are read.
struct NoMainThread final : core::runtime::MainThread {
  bool post(std::move_only_function<void()>) override { return false; }
  bool is_current() const override { return false; }
};

void list_desktop_entries(platform::fake::FakeInstalledApps& fake) {
  NoMainThread no_main_thread;
  platform::linux_desktop::GioInstalledApps desktop(no_main_thread);
  auto listing = desktop.list_installed_apps();
  if (listing) {
    for (const auto& item : *listing) {
      if (item.icon_source && item.icon_source->starts_with('/')) {
        fake.set_icon_file(*item.icon_source, desktop.icon_file_png(*item.icon_source));
      }
    }
  }
  fake.set_listing(std::move(listing));
}

e2e::LoopbackResponse answer(const Result<void>& outcome) {
  if (outcome) return {200, "application/json", "{}"};
  return {409, "application/json", json(outcome.error()).dump()};
}

json window_state(platform::fake::FakeWindow& window) {
  return {{"visible", window.visible()},
          {"focused", window.focused()},
          {"position", {window.position().x, window.position().y}},
          {"size", {window.logical_size().width, window.logical_size().height}},
          {"requests", window.requests()}};
}

}  // namespace

int main(int argc, char** argv) {
  using nlohmann::json;  // not the orvane::json module
  std::string config_base;
  std::string account_service;
  bool secret_service = false;
  bool desktop_apps = false;
  std::string stored_login_token;
  std::vector<std::string> launch_args{"/usr/bin/orvane"};
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--secret-service") secret_service = true;
    if (flag == "--desktop-apps") desktop_apps = true;
    if (i + 1 == argc) break;
    if (flag == "--config-base") config_base = argv[i + 1];
    if (flag == "--account-service") account_service = argv[i + 1];
    if (flag == "--stored-login-token") stored_login_token = argv[i + 1];
    if (flag == "--link") launch_args.emplace_back(argv[i + 1]);
  }
  if (config_base.empty()) {
    std::fprintf(stderr,
                 "usage: orvane_e2e_host --config-base <folder> [--account-service <base URL>] [--secret-service] "
                 "[--stored-login-token <token>] [--link <URL>] [--desktop-apps]\n");
    return 2;
  }
  core::ScopedConfigBaseOverride config_override(config_base);
  std::optional<account::ScopedAccountServiceOverride> account_override;
  if (!account_service.empty()) account_override.emplace(account::AccountService{account_service, ""});
  platform::SecretCredentialStore secret_store;
  platform::MemoryCredentialStore earlier_sign_in;
  if (!stored_login_token.empty() && !config::store_auth_token(earlier_sign_in, stored_login_token)) return 2;
  log::init_logging(false);

  e2e::LoopbackServer* server = nullptr;
  auto fake_windows = std::make_shared<platform::fake::FakeWindowSystem>();
  auto windows = std::make_shared<e2e::RelayWindowSystem>(fake_windows, server);

  test::FakeApplication app(windows, {.virtual_time = true}, std::filesystem::path(config_base) / ".window-state.json",
                            launch_args, secret_service                ? static_cast<platform::CredentialStore*>(&secret_store)
                                         : !stored_login_token.empty() ? &earlier_sign_in
                                                                       : nullptr);
  if (desktop_apps) list_desktop_entries(app.installed_apps);
  // The router belongs to one thread, as it does on the desktop: this one,
  // which serves `bridge` until standard input closes. Calls arrive on the
  // loopback server's connection threads and are handed over to it.
  boost::asio::io_context bridge;
  auto bridge_work = boost::asio::make_work_guard(bridge);
  platform::IpcRouter router(app.commands, app.framework, app.runtime);
  windows->set_window_event_handler(
      [&handle = app.handle](platform::WindowEvent& event) { app::shell::on_window_event(handle, event); });

  std::mutex calls_mutex;
  json calls = json::array();
  json answered = json::array();  // the calls the native side has answered, in that order
  std::condition_variable released;
  std::set<std::string> held_commands;
  // The cloud services a test configures through the pages, started on request.
  std::unique_ptr<test::FakeVolcengineServer> fake_volcengine;
  std::unique_ptr<test::FakeLanguageModelServer> fake_language_model;
  std::optional<core::ScopedAtomicWriteFault> write_fault;
  std::unique_ptr<test::HttpTestServer> model_server;
  auto answer_call = [&](const e2e::LoopbackCall& call) {
    const std::string& window = call.window;
    const std::string& command = call.command;
    {
      std::unique_lock lock(calls_mutex);
      calls.push_back({{"window", window}, {"command", command}});
      released.wait(lock, [&] { return !held_commands.contains(command); });
    }
    // The loopback bridge stands where the top frame's bridge script does, so it holds the key.
    json message = {{"key", router.invoke_key()}, {"page", "loopback"}, {"id", 1}, {"cmd", command}};
    if (call.raw) {
      // As the desktop's page script sends bytes: one code point per byte.
      std::string body;
      for (const unsigned char byte : call.body) {
        if (byte < 0x80) {
          body += static_cast<char>(byte);
        } else {
          body += static_cast<char>(0xC0 | (byte >> 6));
          body += static_cast<char>(0x80 | (byte & 0x3F));
        }
      }
      message["body"] = std::move(body);
    } else {
      json args = json::parse(call.body.empty() ? "{}" : call.body, nullptr, false);
      message["args"] = args.is_discarded() ? json::object() : std::move(args);
    }
    message["headers"] = json::object();
    for (const auto& [name, value] : call.headers) message["headers"][name] = value;
    auto replied = std::make_shared<std::promise<platform::IpcReply>>();
    auto reply = replied->get_future();
    boost::asio::post(bridge, [&router, window, message = message.dump(), replied] {
      router.handle_message(window, true, message, [replied](platform::IpcReply answer) {
        replied->set_value(std::move(answer));
      });
    });
    const platform::IpcReply result = reply.get();
    {
      std::lock_guard lock(calls_mutex);
      answered.push_back({{"window", window}, {"command", command}});
    }
    // The value as the bridge sent it: parsed here, its keys would come back sorted.
    return std::string(R"({"ok":)") + (result.ok ? "true" : "false") + R"(,"value":)" + result.json + "}";
  };
  auto control = [&](const e2e::LoopbackRequest& request) -> e2e::LoopbackResponse {
    if (request.path == "/__test/emit") {
      const std::string window = request.query("window");
      const std::string payload = request.body.empty() ? "null" : request.body;
      const auto delivered =
          windows->deliver(window.empty() ? std::nullopt : std::optional(window), request.query("event"), payload);
      return {delivered ? 200 : 500, "application/json", delivered ? "{}" : json(delivered.error()).dump()};
    }
    if (request.path == "/__test/windows") {
      json state = json::object();
      for (const auto& label : fake_windows->window_labels()) state[label] = window_state(*fake_windows->fake_window(label));
      return {200, "application/json", state.dump()};
    }
    if (request.path == "/__test/state") {
      std::lock_guard lock(calls_mutex);
      return {200, "application/json", json{{"restarts", app.restarts.load()},
                                               {"exits", app.exits.load()},
                                               {"calls", calls},
                                               {"answered", answered},
                                               {"clipboard", app.desktop.clipboard_writes()},
                                               {"opened", app.opener.opened()}}
                                              .dump()};
    }
    if (request.path == "/__test/hotkey") {
      const auto keys = configured_hotkey();
      if (keys.empty()) return answer(fail("no hotkey is configured"));
      const std::string action = request.query("action");
      if (action == "press") return answer(app.desktop.press(keys));
      if (action == "release") return answer(app.desktop.release(keys));
      return {400, "text/plain", "action is press or release"};
    }
    if (request.path == "/__test/microphone") {
      if (const std::string plugged = request.query("plugged"); !plugged.empty()) {
        app.desktop.set_microphone_plugged(plugged == "true");
      }
      if (const std::string level = request.query("level"); !level.empty()) {
        app.desktop.set_microphone_level(std::strtod(level.c_str(), nullptr));
      }
      return {200, "application/json", "{}"};
    }
    if (request.path == "/__test/advance") {
      const std::chrono::milliseconds by(std::strtoll(request.query("ms").c_str(), nullptr, 10));
      if (by.count() <= 0) return {400, "text/plain", "ms is a positive number of milliseconds"};
      app.desktop.advance(by);
      app.runtime.advance(by);
      return {200, "application/json", "{}"};
    }
    if (request.path == "/__test/hold" || request.path == "/__test/release") {
      {
        std::lock_guard lock(calls_mutex);
        if (request.path == "/__test/hold") {
          held_commands.insert(request.query("command"));
        } else {
          held_commands.erase(request.query("command"));
        }
      }
      released.notify_all();
      return {200, "application/json", "{}"};
    }
    if (request.path == "/__test/services") {
      std::lock_guard lock(calls_mutex);
      if (!fake_volcengine) {
        fake_volcengine = std::make_unique<test::FakeVolcengineServer>();
        fake_language_model = std::make_unique<test::FakeLanguageModelServer>();
        fake_language_model->answer_tool_call(test::LmWire::chat_completions, "你好，Orvane。");
      }
      return {200, "application/json",
              json{{"volcengine", fake_volcengine->endpoint()}, {"llm", fake_language_model->base_url()}}.dump()};
    }
    if (request.path == "/__test/write-fault") {
      write_fault.reset();
      if (request.query("active") == "true") {
        write_fault.emplace(core::AtomicWriteStep::create_temp, std::errc::permission_denied);
      }
      return {200, "application/json", "{}"};
    }
    if (request.path == "/__test/model-server") {
      std::lock_guard lock(calls_mutex);
      if (model_server) {
        if (request.query("release") == "true") model_server->release();
        return {200, "application/json", "{}"};
      }
      auto models = app.states.local_models.get();
      if (!models) return answer(fail("no local model manager"));
      const std::string model = test::read_file(test::fixture_path("onnx/sensevoice-small/model.onnx"));
      const std::string route = "/sensevoice-small-quant/model.onnx";
      const std::size_t piece = (model.size() + 3) / 4;
      model_server = std::make_unique<test::HttpTestServer>();
      model_server->on("HEAD", route, test::HttpReply::text(model));
      auto held = test::HttpReply::chunked({model.substr(0, piece), model.substr(piece, piece), model.substr(2 * piece, piece),
                                            model.substr(3 * piece)});
      held.hold_at = 1;
      model_server->on("GET", route, held);
      auto rest = test::HttpReply::text(model.substr(piece), 206);
      rest.headers.push_back({"Content-Range", fmt::format("bytes {}-{}/{}", piece, model.size() - 1, model.size())});
      model_server->on("GET", route, rest);
      // As in the download tests: the stand-in model's vocabulary waits in the download folder.
      const std::filesystem::path temporary = models->manager->models_dir / "sensevoice-small.downloading";
      std::filesystem::create_directories(temporary);
      std::filesystem::copy_file(test::fixture_path("onnx/sensevoice-small/tokens.json"), temporary / "tokens.json",
                                 std::filesystem::copy_options::overwrite_existing);
      asr::local::ModelDownloadSettings& settings = models->manager->download_settings;
      settings.server = model_server->url("");
      settings.signing_key = "testSigningKey0123456789abcdefg";
      settings.free_space = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(); };
      settings.transport = asr::local::make_download_transport(settings.server);
      return {200, "application/json", "{}"};
    }
    return {404, "text/plain", "unknown control"};
  };

  e2e::LoopbackServer loopback(platform::front_end_assets(), answer_call, control);
  server = &loopback;

  auto setup = app.setup([&fake_windows]() -> Result<void> {
    fake_windows->create_windows();
    return {};
  });
  if (!setup) {
    std::fprintf(stderr, "setup failed: %s\n", setup.error().c_str());
    return 1;
  }
  // One write: the log's console lines from other threads would otherwise
  // land between the address and its port.
  std::cout << ("listening on http://127.0.0.1:" + std::to_string(loopback.port()) + "\n") << std::flush;

  // Runs until the test closes standard input.
  std::thread input([&bridge_work] {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    bridge_work.reset();
  });
  bridge.run();
  input.join();
  log::flush_logging();
  std::quick_exit(0);
}
