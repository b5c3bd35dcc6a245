#include "app/startup/setup_app.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "account/auth_session.h"
#include "account/telemetry/channel_attribution.h"
#include "account/telemetry/identity_link.h"
#include "agent/codex/codex_home.h"
#include "app/dictation/dictation_runtime.h"
#include "app/dictation/outbound_card.h"
#include "app/log_target.h"
#include "app/shell/tray_events.h"
#include "app/shell/tray_icon_png.h"
#include "app/startup/audio_startup.h"
#include "app/startup/input_startup.h"
#include "app/startup/managed_startup_states.h"
#include "app/startup/memory_startup.h"
#include "app/startup/recording_startup.h"
#include "app/startup/startup_config.h"
#include "app/startup/startup_repairs.h"
#include "app/total_recall/app_observer_host.h"
#include "app/total_recall/total_recall_system.h"
#include "app/total_recall/learning_services.h"
#include "app/windows/idle_overlay_parking.h"
#include "app/windows/overlay_window.h"
#include "asr/local/model_manager.h"
#include "asr/local/warmup.h"
#include "chat/chat_services.h"
#include "chat/session_store.h"
#include "agent/screenshot_slot.h"
#include "screenshot/capture_facility.h"
#include "config/app_config.h"
#include "config/store/config_file_state.h"
#include "config/secure_storage/token_store.h"
#include "config/store/config_guard.h"
#include "core/config_dir.h"
#include "core/platform_info.h"
#include "core/runtime/blocking.h"
#include "core/runtime/thread_rules.h"
#include "core/runtime/time.h"
#include "core/version.h"
#include "history/journal_fold.h"
#include "history/startup_passes.h"
#include "log/log.h"
#include "memory/migration/setup_migrations.h"
#include "memory/storage/memory_file_write.h"
#include "net/http_client_set.h"
#include "platform/window_table.h"
#include "skills/migration/startup_maintenance.h"
#include "skills/storage/skills_store.h"
#include "state/app_state.h"
#include "total_recall/learning/learning_intents.h"
#include "total_recall/learning/startup_recovery.h"
#include "total_recall_learning_run/episode_learning.h"
#include "total_recall_learning_run/learning_run.h"
#include "total_recall/store_root.h"
#include "update/install_layout.h"
#include "update/start_trial.h"

namespace orvane::app::startup {

namespace {

std::atomic<AppHandle*> g_app_handle = nullptr;

boost::asio::awaitable<void> emit_idle_status_after_overlay(core::EventBus* events) {
  co_await core::runtime::sleep(std::chrono::milliseconds(500));
  (void)core::emit_event_str(*events, "recording-status-changed", "idle");
}

void place_overlay(AppHandle& app) {
  auto overlay = app.windows.window(platform::kOverlayWindow);
  if (!overlay) return;
  if (auto placed = windows::position_overlay_at_cursor_monitor(app.windows); !placed) {
    log::error(kLogTarget, "Failed to position overlay on current monitor: {}", placed.error());
  }
  (void)overlay->set_always_on_top(true);
  if (auto scheduled = windows::schedule_overlay_tool_window_style(app.windows, overlay); !scheduled) {
    log::warn(kLogTarget, "[Overlay] Failed to prepare Windows tool-window style: {}", scheduled.error());
  }
  (void)overlay->show();
  if (auto scheduled = windows::schedule_overlay_tool_window_style(app.windows, overlay); !scheduled) {
    log::warn(kLogTarget, "[Overlay] Failed to restore Windows tool-window style after show: {}", scheduled.error());
  }
  app.runtime.spawn(emit_idle_status_after_overlay(&app.events));
  windows::move_overlay_offscreen(*overlay);
}

// A desktop without a notification area (stock GNOME) still gets the
// application: the main window is reachable through a second launch.
void create_tray_icon(AppHandle& app, platform::Tray& tray) {
  platform::TrayIconSpec icon{.id = "main",
                              .png = {shell::kTrayIconPng.begin(), shell::kTrayIconPng.end()},
                              .tooltip = kProductName};
  auto created = tray.create(icon, [&app](const platform::TrayEvent& event) {
    shell::on_tray_menu_event(app.windows, event);
  });
  if (!created) {
    log::warn(kLogTarget, "[Setup] Tray icon unavailable ({}); the main window opens on a second launch",
              created.error());
  }
}

// Settings the HTTP clients refuse are reset to the defaults ("auto") for
// this run, and saved that way when the configuration may be written.
void apply_startup_proxy_settings(state::AppState& state) {
  const auto network = state.config->with([](const config::AppConfig& config) { return config.network; });
  auto applied = net::apply_proxy_settings(network);
  if (applied) return;
  log::warn(kLogTarget, "[HTTP] Invalid startup proxy config; reset to auto mode: {}", applied.error());
  auto [previous, repaired] = state.config->with([](config::AppConfig& config) {
    config::AppConfig before = config::clone_app_config(config);
    config.network.reset();
    return std::pair{std::move(before), config::clone_app_config(config)};
  });
  if (auto saved = config::guard_config_overwrite("startup.repair_proxy", &previous, repaired); !saved) {
    log::warn(kLogTarget, "[HTTP] Failed to save repaired proxy config: {}", saved.error());
  }
}

// The stored login token, read once the main window, the tray icon and the
// hotkey are up: a credential store that holds its name and never answers
// (each of its lookups waits 25 s) holds none of them back. Until the read
// has ended the session is restoring, and what needs it waits for it
// (account_token/session_token.h). A login meanwhile holds the newer truth.
// A store that could not answer is asked again later, as before.
boost::asio::awaitable<void> restore_session_after_start(account::AccountContext session) {
  auto read = [credentials = session.credentials] { return config::read_auth_token(*credentials); };
  auto stored = co_await core::runtime::spawn_blocking(std::move(read));
  const bool store_answered = stored.has_value();
  std::optional<std::string> restored_token;
  if (!session.session->has_value()) {
    auto reconcile = [&session, &stored] { return account::restore_auth_session(session, std::move(stored)); };
    restored_token = co_await core::runtime::spawn_blocking(std::move(reconcile));
  }
  session.session->end_restore();
  if (!store_answered) {
    // A keyring that autologin leaves locked opens later; the session waits for it.
    account::restore_auth_session_when_store_answers(session, account::kStoreRetryInterval,
                                                     [telemetry = session.telemetry](std::string token) {
                                                       account::start_identity_link(telemetry, std::move(token),
                                                                                    "desktop_startup");
                                                     });
  }
  if (restored_token) account::start_identity_link(session.telemetry, std::move(*restored_token), "desktop_startup");
}

}  // namespace

AppHandle* global_app_handle() { return g_app_handle.load(); }

void forget_global_app_handle(AppHandle& app) {
  AppHandle* expected = &app;
  g_app_handle.compare_exchange_strong(expected, nullptr);
}

std::string start_banner(const config::AppConfig& config) {
  std::string ai = "none";
  if (config.ai && config.ai->correction && config.ai->correction->provider) ai = *config.ai->correction->provider;
  // The platform and architecture words are this build's, never the Windows product's.
  const core::PlatformInfo& platform = core::platform_info();
  return fmt::format("[App] {} v{} | {} {} | asr={} | ai={} | mic={}", kProductName, kAppVersion, platform.platform,
                     platform.arch, config::asr_provider_id(config), ai, config.audio_device.value_or("system"));
}

Result<SetupOutcome> setup_app(AppHandle& app, SetupServices services) {
  // 1. Single instance.
  auto role = services.single_instance.acquire({app.launch_args, ""}, std::move(services.on_second_instance));
  if (!role) return fail(role.error());
  if (*role == platform::InstanceRole::forwarded) return SetupOutcome::forwarded;

  // 2. Global application handle.
  AppHandle* expected = nullptr;
  if (!g_app_handle.compare_exchange_strong(expected, &app)) {
    std::fprintf(stderr, "Failed to set app handle\n");
    std::abort();
  }

  // 3. History repairs, before anything can record or read the history; from
  // then on the journal is folded into the file whenever the history rests.
  if (auto config_dir = core::app_config_dir()) {
    history::run_history_startup_passes();
    // Nothing saves the chat yet: a staged copy there is what a save cut short left.
    chat::remove_stale_chat_session_temp_files(*config_dir);
    app.runtime.spawn(history::fold_journal_when_idle(*config_dir, history::kJournalFoldIdle));
    // Memory writes a stopped learning run made but had not recorded become visible (or are dropped).
    if (auto settled = total_recall::learning::settle_learning_write_intents(*config_dir); !settled) {
      log::warn(kLogTarget, "[TotalRecall] Startup settling of learning writes failed: {}", settled.error());
    }
    // Staged copies a stopped process left behind: screenshots, day files, run records.
    if (const std::size_t swept = total_recall::remove_stale_store_temp_files(total_recall::total_recall_root(*config_dir))) {
      log::info(kLogTarget, "[TotalRecall] Removed {} stale temporary files", swept);
    }
    // And beside memory's own documents: the dictionary, notes and learning's backups of them.
    if (const std::size_t swept = memory::remove_stale_memory_temp_files(*config_dir)) {
      log::info(kLogTarget, "[Memory] Removed {} stale temporary files", swept);
    }
    // Runs a stopped process left "learning" would block their segments' learning for good.
    if (auto closed = total_recall::learning::recover_interrupted_learning_runs(*config_dir); !closed) {
      log::warn(kLogTarget, "[TotalRecall] Startup cleanup of stale learning runs failed: {}", closed.error());
    }
    // Their episodes too, which would otherwise show "learning" for ever.
    if (auto failed = total_recall::learning_run::fail_episodes_left_learning(*config_dir); !failed) {
      log::warn(kLogTarget, "[TotalRecall] Startup cleanup of episodes left learning failed: {}", failed.error());
    }
    // Isolation folders of Codex runs that a crash left behind hold a copy of a sign-in.
    app.runtime.blocking_pool().submit([dir = *config_dir] { agent::codex::remove_stale_codex_runs(dir); });
  }

  // 9-13. The state, with the configuration loaded into it, after the memory
  // and skills migrations that convert what it loads.
  if (core::app_config_dir()) {
    memory::run_setup_memory_migrations();
    skills::run_skills_startup_migration();
  }
  std::shared_ptr<state::AppState> state = state::new_app_state();
  if (!state) {
    std::fprintf(stderr, "Failed to initialize app state\n");
    std::abort();
  }
  load_startup_config(*state);
  if (auto fixed = fix_autostart_registry(app.autostart); !fixed) {
    log::warn(kLogTarget, "[Setup] Failed to fix autostart registry: {}", fixed.error());
  } else if (*fixed) {
    log::info(kLogTarget, "[Setup] Fixed autostart registry args");
  } else {
    log::debug(kLogTarget, "[Setup] Autostart registry args OK or not enabled");
  }
  log::info(kLogTarget, "{}", start_banner(state::current_app_config(*state)));

  // 14-17. Readiness.
  const bool config_ready = config::config_file_state().kind == config::ConfigFileState::Kind::loaded;
  if (config_ready) {
    state->auth_token->begin_restore();  // the read comes once the windows and the hotkey are up (finish_setup)
  } else {
    log::warn(kLogTarget, "[Auth] Skipping startup keychain reconciliation because config is unavailable");
  }
  if (services.prepare_windows) (void)services.prepare_windows();  // a failure is create_windows' to report
  apply_startup_proxy_settings(*state);
  state::manage_app_state(state);
  const SharedStates shared = shared_states_over(state, skills::list_skills());
  manage_shared_states(app.states, shared);
  auto local_models = asr::local::model_manager_new(std::make_shared<state::ModelDownloadCell>());
  local_models->manager->attach_event_bus(&app.events);
  app.states.local_models.manage(local_models);
  app.states.startup_config_ready.manage(std::make_shared<StartupConfigReady>(StartupConfigReady{config_ready}));
  app.states.pending_update.manage(std::make_shared<PendingUpdate>());
  if (auto emitted = core::emit_event_unit(app.events, "backend-ready"); !emitted) {
    log::warn(kLogTarget, "[Setup] Failed to emit backend-ready: {}", emitted.error());
  } else {
    log::debug(kLogTarget, "[Setup] Emitted backend-ready after managed state registration");
  }
  // A version on trial after an update has started well enough: it becomes current.
  app.runtime.blocking_pool().submit([] {
    if (auto layout = update::running_install_layout()) (void)update::settle_start_trial(*layout);
  });
  const account::TelemetryContext telemetry{&app.events, &app.runtime};
  if (auto reported = account::report_channel_attribution(telemetry); !reported) {
    log::warn(kLogTarget, "[ChannelAttribution] Startup preparation failed: {}", reported.error());
  }

  start_memory(app);
  app.states.chat.manage(std::make_shared<chat::ChatServices>());
  app.states.voice_approvals.manage(std::make_shared<chat::ApprovalSlot>(announce_voice_card_resolved));
  app.states.capture.manage(services.desktop.open_capture());
  app.states.screenshot_prefetch.manage(std::make_shared<agent::ScreenshotSlot>());

  // The windows, hidden (see setup_app.h for why they come this late), and
  // the overlay placed before the main window shows: moved away from over it
  // later, it would make the main window draw while its page starts.
  if (auto created = services.create_windows(); !created) return fail(created.error());
  place_overlay(app);
  windows::park_overlay_when_idle(app);
  return SetupOutcome::running;
}

Result<void> finish_setup(AppHandle& app, platform::Tray& tray, const DesktopServices& desktop) {
  const SharedStates shared = shared_states_of(app.states);
  const auto ready = app.states.startup_config_ready.get();
  const auto local_models = app.states.local_models.get();
  if (!shared.app || !ready || !local_models) return fail("the start-up has not set up the application state");
  const bool config_ready = ready->value;
  const std::shared_ptr<state::AppState>& state = shared.app;

  // Its steps wait briefly for the threads they start, as they did before the event loop ran.
  core::runtime::ScopedBlockingAllowed start_up_waits;
  // Audio first: the device cache is warm before the keyboard monitor.
  start_audio(app, shared, desktop.open_audio(), config_ready);
  start_dictation(app, shared, desktop.open_dictation_output);
  start_recording_system(app, shared);
  auto total_recall = std::make_shared<TotalRecallSystem>(
      app.runtime, app.events, std::make_shared<AppObserverHost>(app.states), make_learning_run_services(app, state),
      [state] { return total_recall_switched_on(*state); });
  app.states.total_recall.manage(total_recall);
  auto input = start_input(app, shared, desktop.open_input());
  if (config_ready) {
    if (auto started = start_input_monitors(app, input, state::current_app_config(*state)); !started) {
      return fail(started.error());
    }
  } else {
    log::warn(kLogTarget, "[Setup] Skipping keyboard monitor because config is unavailable");
    log::warn(kLogTarget, "[Setup] Skipping mouse monitor because config is unavailable");
  }
  // Once per process, whatever the settings: the observer reads the switch at each tick.
  total_recall->queue_episodes_left_open();
  total_recall->start_observer(app.states.capture.get());
  total_recall->start_learning_timer();
  create_tray_icon(app, tray);
  if (config_ready) {
    app.runtime.spawn(restore_session_after_start(
        account::AccountContext{state->config, state->auth_token, &app.credentials, {&app.events, &app.runtime}}));
  }
  log::debug(kLogTarget, "[Device Monitor] Device monitoring will start on-demand when device selector opens");
  if (config_ready) {
    auto live_config = []() -> std::optional<config::AppConfig> {
      if (auto registered = state::try_app_state()) return state::current_app_config(*registered);
      return std::nullopt;
    };
    app.runtime.spawn(asr::local::warm_up_local_model(local_models, state::current_app_config(*state),
                                                      std::move(live_config)));
  } else {
    log::warn(kLogTarget, "[Warmup] Skipping local model warmup because config is unavailable");
  }
  return {};
}

}  // namespace orvane::app::startup
