#include "app/application.h"

#include "app/startup/audio_startup.h"
#include "app/startup/input_startup.h"
#include "app/startup/setup_app.h"
#include "app/windows/event_delivery_log.h"
#include "chat/chat_services.h"
#include "core/config_dir.h"
#include "history/journal_fold.h"
#include "state/app_state.h"

namespace orvane::app {

Application::Application(ApplicationServices services)
    : events(std::make_shared<windows::LoggedEventDelivery>(services.windows)),
      runtime_(std::make_unique<core::runtime::Runtime>(std::move(services.runtime_options))),
      deep_links(*services.windows, std::move(services.deep_link_schemes), services.launch_args),
      handle{.windows = *services.windows,
             .events = events,
             .runtime = *runtime_,
             .states = states,
             .foreign_calls = foreign_calls,
             .opener = services.opener,
             .autostart = services.autostart,
             .credentials = services.credentials,
             .deep_links = deep_links,
             .installed_apps = services.installed_apps,
             .launch_args = std::move(services.launch_args),
             .window_state_file = std::move(services.window_state_file),
             .request_exit = std::move(services.request_exit),
             .replace_process = std::move(services.replace_process)},
      framework({.windows = *services.windows,
                 .opener = services.opener,
                 .autostart = services.autostart,
                 .restart = std::move(services.restart),
                 .exit = handle.request_exit}) {}

void Application::shutdown() {
  if (!runtime_) return;
  // 1. Threads the application does not own: no hook, timer or capture
  //    callback reaches the recording session from here on.
  foreign_calls.close();
  if (auto input = states.input.get()) input->stop();
  if (auto audio = states.audio.get()) audio->stop();
  // 2. The runtime: its tasks end and let go of what they hold.
  runtime_.reset();
  // A stopped turn may leave its last save still being written.
  if (auto chat = states.chat.get()) chat->sessions.wait_for_saves();
  // Nothing changes the history any more: its journal goes into the file,
  // which is what readers outside the app open.
  if (auto config_dir = core::app_config_dir()) history::fold_journal_at_exit(*config_dir);
  // 3. State, in the reverse of the order setup built it.
  states.clear();
  state::manage_app_state(nullptr);
  startup::forget_global_app_handle(handle);
}

}  // namespace orvane::app
