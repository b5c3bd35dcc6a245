#pragma once
// The application around the platform services it is given: the event bus
// to the windows, the runtime, the managed states, the deep links, the handle
// commands reach it through, and the two dispatchers an IPC router serves
// (the command table and the framework's own commands). The process builds
// one over the desktop's services; test hosts build theirs over fakes. Built
// on the main thread before the event loop; outlives it.
//
// Setup (startup/setup_app.h) builds the subsystems in this order: AppState
// with the recording's and the dictation's states (startup/shared_states.h),
// the start-up states, audio, dictation, recording, input. shutdown() ends
// them in reverse, in three steps: the threads the application does not own
// (hooks, their timers, capture, the device watcher) first, since they call
// into the subsystems and spawn onto the runtime; then the runtime, whose
// tasks let go of what they hold; then the history's journal is folded into
// its file; then the state. quit_app, SIGTERM and
// Ctrl+C all end the event loop, after which the process runs shutdown().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_handle.h"
#include "app/foreign_calls.h"
#include "app/ipc/invoke_handler.h"
#include "platform/framework_commands.h"

namespace orvane::app {

struct ApplicationServices {
  std::shared_ptr<platform::WindowSystem> windows;
  core::runtime::RuntimeOptions runtime_options;
  platform::Opener& opener;
  platform::Autostart& autostart;
  platform::CredentialStore& credentials;
  platform::InstalledApps& installed_apps;
  std::vector<std::string> deep_link_schemes;  // lower case
  std::vector<std::string> launch_args;        // this process's arguments, program path first
  std::filesystem::path window_state_file;
  // Ends the event loop; the process then exits with `code`. Also the framework's exit.
  std::function<void(int code)> request_exit;
  // The framework's restart (FrameworkServices::restart).
  std::function<Result<void>()> restart;
  // The install's hand-over to the new version (AppHandle::replace_process).
  std::function<void(update::ProcessReplacement)> replace_process;
};

class Application {
 public:
  explicit Application(ApplicationServices services);
  ~Application() { shutdown(); }
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The ordered teardown above; once, on the main thread after the event
  // loop (or the test's last call). Nothing may use the runtime afterwards.
  void shutdown();

  core::EventBus events;
  ForeignCalls foreign_calls;

 private:
  std::unique_ptr<core::runtime::Runtime> runtime_;

 public:
  ManagedStates states;
  platform::DeepLinks deep_links;
  AppHandle handle;
  ipc::InvokeHandler commands{handle};
  platform::FrameworkCommands framework;
};

}  // namespace orvane::app
