#include "app/startup/run.h"

#include <glib-unix.h>
#include <csignal>
#include <pthread.h>

#include <boost/asio/awaitable.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/application.h"
#include "app/context/application_context.h"
#include "app/log_target.h"
#include "app/shell/second_instance.h"
#include "app/shell/window_events.h"
#include "app/startup/setup_app.h"
#include "config/app_config_reader.h"
#include "core/config_dir.h"
#include "log/log.h"
#include "log/logging_setup.h"
#include "platform/ipc_router.h"
#include "platform_linux/gio_installed_apps.h"
#include "platform_linux/gtk_window_system.h"
#include "platform_linux/secret_credential_store.h"
#include "platform_linux/status_notifier_tray.h"
#include "platform_linux/unix_socket_single_instance.h"
#include "platform_linux/url_scheme_registration.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_dirs.h"
#include "platform_linux/xdg_opener.h"
#include "platform/window_state.h"
#include "platform/window_table.h"
#include "state/app_state.h"
#include "update/install_layout.h"
#include "update/process_replacement.h"

namespace orvane::app::startup {

namespace {

namespace asio = boost::asio;

// The process's status when the application cannot be built.
constexpr int kFailedBuildExitCode = 1;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  log::flush_logging();
  std::exit(kFailedBuildExitCode);
}

void log_failed_build(const std::string& error) {
  log::error(kLogTarget, "error while building the application: {}", error);
}

// The context is built on a thread with an 8 MiB stack.
ApplicationContext build_context_on_large_stack(const platform::EmbeddedAssetTable& assets) {
  struct Job {
    const platform::EmbeddedAssetTable* assets;
    std::optional<ApplicationContext> context;
  } job{&assets, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* raw) -> void* {
        auto* job = static_cast<Job*>(raw);
        job->context = build_application_context(*job->assets);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during creation\n");
    std::exit(101);
  }
  return std::move(*job.context);
}

// Remembers the main window's geometry for the next start.
void save_main_window_state(platform::Window& main, const std::filesystem::path& file) {
  platform::WindowStates states = platform::load_window_states(file);
  const auto previous = states.find(platform::kMainWindow);
  auto state = platform::capture_window_state(main, previous == states.end() ? nullptr : &previous->second);
  if (!state) return;
  states[std::string(platform::kMainWindow)] = *state;
  (void)platform::save_window_states(file, states);
}

}  // namespace

bool file_logging_switch() {
  auto dir = core::app_config_dir();
  if (!dir) return true;
  std::FILE* file = std::fopen((*dir / "config.json").c_str(), "rb");
  if (!file) return true;
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  auto config = config::parse_app_config(text);
  return !config || config->enable_logging.value_or(true);
}

RunOutcome run(const std::vector<std::string>& args, const platform::EmbeddedAssetTable& assets) {
  const bool to_file = log::init_logging(file_logging_switch());
  if (to_file) {
    log::info(kLogTarget, "[Logging] File logging enabled");
  } else {
    log::info(kLogTarget, "[Logging] Console-only logging enabled");
  }

  platform::linux_desktop::XdgOpener opener;
  // The desktop entries start an in-place installation through "current", which an update moves on.
  auto launcher = update::launcher_executable();
  if (!launcher) log::warn(kLogTarget, "[App] Desktop entries: {}", launcher.error());
  const std::filesystem::path launcher_path = launcher.value_or(std::filesystem::path());
  platform::linux_desktop::XdgAutostart autostart = platform::linux_desktop::XdgAutostart::for_current_user(launcher_path);
  platform::SecretCredentialStore credentials;
  const ApplicationContext context = build_context_on_large_stack(assets);

  auto created = platform::linux_desktop::GtkWindowSystem::create(
      *context.assets, {.open_external = [&opener](const std::string& url) { (void)opener.open_url(url); }});
  if (!created) fatal("error while building the application: " + created.error());
  std::shared_ptr<platform::linux_desktop::GtkWindowSystem> windows = std::move(*created);
  platform::linux_desktop::GioInstalledApps installed_apps(windows->main_thread());

  int exit_code = 0;
  std::optional<update::ProcessReplacement> replacement;
  std::optional<std::filesystem::path> restart;
  auto end_event_loop = [&exit_code, &windows](int code) {
    exit_code = code;
    windows->quit();
  };
  Application application({.windows = windows,
                           .runtime_options = {},
                           .opener = opener,
                           .autostart = autostart,
                           .credentials = credentials,
                           .installed_apps = installed_apps,
                           .deep_link_schemes = context.deep_link_schemes,
                           .launch_args = args,
                           .window_state_file = platform::linux_desktop::default_window_state_file(),
                           .request_exit = end_event_loop,
                           // The page's restart: this process shuts down, then starts itself again.
                           .restart = [&restart, end_event_loop]() -> Result<void> {
                             auto executable = update::restart_executable();
                             if (!executable) return fail(executable.error());
                             restart = std::move(*executable);
                             end_event_loop(0);
                             return {};
                           },
                           .replace_process =
                               [&replacement, end_event_loop](update::ProcessReplacement next) {
                                 replacement = std::move(next);
                                 end_event_loop(0);
                               }});
  AppHandle& app = application.handle;
  platform::IpcRouter router(application.commands, application.framework, app.runtime);
  windows->set_window_event_handler([&app](platform::WindowEvent& event) { shell::on_window_event(app, event); });

  // Nothing while the state is not registered yet.
  const shell::SilentStartReader silent_start = [&app]() -> std::optional<bool> {
    auto state = app.states.state.get();
    if (!state) return std::nullopt;
    return state->config->with([](const config::AppConfig& config) { return config.silent_start.value_or(false); });
  };
  // The session's SIGTERM and Ctrl+C end the application like quit_app, also when
  // they arrive during setup (handled once the event loop runs).
  for (int signal_number : {SIGTERM, SIGINT}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer handle) -> gboolean {
          static_cast<AppHandle*>(handle)->request_exit(0);
          return G_SOURCE_CONTINUE;
        },
        &app);
  }
  platform::linux_desktop::LinuxTray tray;
  // The application's threads run from here on: a build that fails ends as a
  // quit does, since exiting beneath them would free what they still use.
  const auto end_application = [&] {
    // A keyring that never answered holds a read on the blocking pool, which the runtime joins: it ends now.
    credentials.stop_waiting();
    application.shutdown();
    if (auto main = windows->window(platform::kMainWindow)) save_main_window_state(*main, app.window_state_file);
    // The windows outlive the application, whose handle their handler reaches.
    windows->set_window_event_handler({});
    tray.remove();
    log::info(kLogTarget, "[App] Exiting with code {}", exit_code);
    log::flush_logging();
  };
  const auto end_failed_build = [&](const std::string& error) -> RunOutcome {
    log_failed_build(error);
    exit_code = kFailedBuildExitCode;
    end_application();
    return {.exit_code = exit_code, .replacement = std::nullopt, .restart = std::nullopt};
  };
  auto socket = platform::linux_desktop::UnixSocketSingleInstance::default_socket_path();
  if (!socket) return end_failed_build(socket.error());
  platform::linux_desktop::UnixSocketSingleInstance single_instance(*socket);
  const DesktopServices desktop = system_desktop_services();
  auto setup = setup_app(app, {.single_instance = single_instance,
                               .tray = tray,
                               .on_second_instance = [&app, silent_start](platform::InstanceLaunch launch) {
                                 (void)app.windows.run_on_main([&app, silent_start, args = std::move(launch.args)] {
                                   shell::on_second_instance(app, args, silent_start);
                                 });
                               },
                               .prepare_windows = [&windows] { return windows->open_display(); },
                               .create_windows = [&windows, &context, &router] {
                                 return windows->create_windows(context.windows, router);
                               },
                               .desktop = desktop});
  if (!setup) return end_failed_build(setup.error());
  if (*setup == SetupOutcome::forwarded) {
    log::flush_logging();
    return {};
  }

  // The desktop hands links of our schemes to this executable through its entry; off the start-up path.
  app.runtime.blocking_pool().submit([schemes = context.deep_link_schemes, launcher] {
    if (!launcher) return;
    if (auto registered = platform::linux_desktop::register_url_scheme_for_current_user(schemes, *launcher); !registered) {
      log::warn(kLogTarget, "[DeepLink] Cannot register the link handlers: {}", registered.error());
    }
  });

  // The pages load once the event loop runs, the main window's once it is
  // shown (or stays hidden): starting their web processes takes a while. The
  // rest of the start-up follows once that page is up.
  (void)windows->run_on_main([&windows, &app, &tray, &desktop, silent_start, end_event_loop] {
    shell::on_ready(app, silent_start);
    windows->load_pages([&app, &tray, &desktop, end_event_loop] {
      if (auto finished = finish_setup(app, tray, desktop); !finished) {
        log_failed_build(finished.error());
        end_event_loop(kFailedBuildExitCode);
      }
    });
  });
  windows->run();

  // quit_app, SIGTERM, Ctrl+C and a build that failed late all end here:
  // hooks and capture, then the runtime, then state.
  end_application();
  return {exit_code, std::move(replacement), std::move(restart)};
}

}  // namespace orvane::app::startup
