#pragma once
// The start-up sequence, run once on the main thread: before the event loop
// single instance, global handle, configuration, managed states,
// "backend-ready", then the windows and the overlay; once the main window's
// page is up (finish_setup) audio, dictation, recording, the monitors, the
// tray and the model warm-up, which would otherwise hold the page back while
// it starts, and last the read of the stored login token, which a keyring
// that never answers would otherwise hold everything up with.
// The windows come after readiness because opening the display and the web
// views costs most of a start; nothing before readiness needs them, and no
// page could hear the announcement earlier anyway (pages ask for the state
// they need once loaded).
// Services of subsystems that are not part of this build are logged as
// absent and skipped; nothing reports a success that did not happen.
#include <functional>

#include "app/app_handle.h"
#include "app/startup/desktop_services.h"
#include "config/app_config.h"
#include "core/result.h"
#include "platform/single_instance.h"
#include "platform/tray.h"

namespace orvane::app::startup {

struct SetupServices {
  platform::SingleInstance& single_instance;
  platform::Tray& tray;
  // Runs the second-instance callback (from the listener thread).
  platform::SecondInstanceHandler on_second_instance;
  // Opens the display and what the windows need before there are any (may be
  // empty); create_windows does it otherwise.
  std::function<Result<void>()> prepare_windows;
  // Creates the windows of the application context, hidden; an error stops start-up.
  std::function<Result<void>()> create_windows;
  DesktopServices desktop;
};

enum class SetupOutcome {
  running,    // this process is the application
  forwarded,  // another instance runs and has this launch: exit now
};

Result<SetupOutcome> setup_app(AppHandle& app, SetupServices services);

// The rest of a start-up whose setup_app ran: fails when it did not, or when
// a monitor cannot start (which ends the start-up). Main thread, once.
Result<void> finish_setup(AppHandle& app, platform::Tray& tray, const DesktopServices& desktop);

// The process-wide application handle, published once by setup; null before
// and after the application's shutdown.
AppHandle* global_app_handle();
void forget_global_app_handle(AppHandle& app);

// "[App] Orvane v0.7.8 | linux x86_64 | asr=... | ai=... | mic=..."
std::string start_banner(const config::AppConfig& config);

}  // namespace orvane::app::startup
