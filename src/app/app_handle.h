#pragma once
// The application handle: what commands, tasks and the shell reach the
// running application through. Built once by the start-up; everything it
// refers to outlives the event loop. Any thread.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/foreign_calls.h"
#include "app/managed_states.h"
#include "core/events.h"
#include "core/runtime/runtime.h"
#include "platform/autostart.h"
#include "platform/credential_store.h"
#include "platform/deep_links.h"
#include "platform/installed_apps.h"
#include "platform/opener.h"
#include "platform/window_system.h"
#include "update/process_replacement.h"

namespace orvane::app {

struct AppHandle {
  platform::WindowSystem& windows;
  core::EventBus& events;
  core::runtime::Runtime& runtime;
  ManagedStates& states;
  ForeignCalls& foreign_calls;  // what hook and capture threads pass to reach the recording session
  platform::Opener& opener;
  platform::Autostart& autostart;
  platform::CredentialStore& credentials;  // the login token
  platform::DeepLinks& deep_links;
  platform::InstalledApps& installed_apps;  // the catalog of the Total Recall settings
  std::vector<std::string> launch_args;  // this process's arguments, program path first
  std::filesystem::path window_state_file;  // the remembered geometry of the main window
  // Ends the event loop; the process then exits with `code`.
  std::function<void(int code)> request_exit;
  // Ends the event loop; once the application has shut down, the process
  // becomes the installed version (an update's last step).
  std::function<void(update::ProcessReplacement)> replace_process;
};

}  // namespace orvane::app
