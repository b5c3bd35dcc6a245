#include "app/ipc/shell_commands.h"

#include <filesystem>
#include <system_error>

#include "app/dictation/dictation_runtime.h"
#include "app/log_target.h"
#include "app/shell/edition_info.h"
#include "app/shell/main_window.h"
#include "app/startup/input_startup.h"
#include "app/windows/agent_log_window.h"
#include "app/windows/notification_window.h"
#include "core/config_dir.h"
#include "core/runtime/blocking.h"
#include "core/runtime/main_thread.h"
#include "core/system_error.h"
#include "core/text.h"
#include "dictation/output/text_output.h"
#include "log/log.h"
#include "platform/app_identity.h"
#include "platform/window_table.h"

namespace orvane::app::ipc {

namespace {

namespace fs = std::filesystem;

// The windows' own background under the light and the dark theme.
constexpr platform::Rgba kLightBackground{0xF2, 0xF3, 0xF5, 0xFF};
constexpr platform::Rgba kDarkBackground{0x11, 0x11, 0x11, 0xFF};

struct FolderTexts {
  const char* folder;
  const char* opening;
  const char* create_failed;
  const char* open_failed;
};

constexpr FolderTexts kLogFolder{"logs", "Opening log directory: ", "Failed to create log directory: ",
                                 "Failed to open log directory: "};
constexpr FolderTexts kRecordingsFolder{"recordings", "Opening recordings directory: ",
                                        "Failed to create recordings directory: ",
                                        "Failed to open recordings directory: "};
constexpr FolderTexts kScreenshotsFolder{"screenshots", "Opening screenshots directory: ",
                                         "Failed to create screenshots directory: ",
                                         "Failed to open screenshots directory: "};

// Opens a folder of the configuration directory, creating it first when missing.
// Creating it and starting the file manager block, so both run on the blocking pool.
Task<void> open_config_folder(AppHandle& app, const FolderTexts& texts) {
  auto open = [&app, &texts]() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    const fs::path folder = *config_dir / texts.folder;
    log::info(kLogTarget, "{}{}", texts.opening, core::debug_quoted(folder.string()));
    std::error_code ec;
    if (!fs::exists(folder, ec)) {
      fs::create_directories(folder, ec);
      if (ec) return fail(texts.create_failed + core::system_error_text(ec));
    }
    if (auto opened = app.opener.open_path(folder); !opened) return fail(texts.open_failed + opened.error());
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(open));
}

}  // namespace

Task<void> quit_app(CommandCall call) {
  auto state = call.app_state();
  if (!state) co_return fail(state.error());
  // The global keyboard hook goes before the application does; stopping joins its threads.
  if (auto input = call.app().states.input.get()) {
    auto stop = [input] { stop_keyboard_monitor_for_exit(*input); };
    co_await core::runtime::spawn_blocking(std::move(stop));
  }
  call.app().request_exit(0);
  co_return Result<void>();
}

Task<void> set_app_theme(CommandCall call, ThemeArgs args) {
  // Exactly "light" or "dark"; anything else follows the system.
  std::optional<platform::Theme> choice;
  if (args.theme == "light") choice = platform::Theme::light;
  if (args.theme == "dark") choice = platform::Theme::dark;
  AppHandle& app = call.app();
  auto apply = [&app, label = call.window_label(), choice]() -> Result<void> {
    auto window = app.windows.window(label);
    if (!window) return fail(fmt::format("Window {} not found", label));
    if (auto set = window->set_theme(choice); !set) return fail(set.error());
    const platform::Theme shown = choice ? *choice : window->theme().value_or(platform::Theme::light);
    return window->set_background_color(shown == platform::Theme::dark ? kDarkBackground : kLightBackground);
  };
  co_return co_await core::runtime::on_main_thread(app.windows.main_thread(), apply);
}

Task<void> show_main_window(CommandCall call) {
  AppHandle& app = call.app();
  auto show = [&app]() -> Result<void> {
    auto main = app.windows.window(platform::kMainWindow);
    if (!main) return fail("Main window not found");
    shell::restore_main_window(app, main);
    for (auto request : {&platform::Window::show, &platform::Window::unminimize, &platform::Window::set_focus}) {
      if (auto done = ((*main).*request)(); !done) return fail(done.error());
    }
    return {};
  };
  co_return co_await core::runtime::on_main_thread(app.windows.main_thread(), show);
}

Task<void> show_notification_window(CommandCall call, NotificationArgs args) {
  AppHandle& app = call.app();
  co_return co_await windows::present_notification(app.windows, app.events, std::move(args.notification_type),
                                                   std::move(args.device_name));
}

Task<void> hide_notification_window(CommandCall call) {
  platform::WindowSystem& windows = call.app().windows;
  auto hide = [&windows] { return windows::hide_notification(windows); };
  co_return co_await core::runtime::on_main_thread(windows.main_thread(), hide);
}

Task<void> fit_notification_window(CommandCall call, FitArgs args) {
  co_return co_await windows::fit_notification(call.app().windows, args.height);
}

Task<void> pass_key_on(CommandCall call, PassKeyArgs args) {
  AppHandle& app = call.app();
  auto dictation = app.states.dictation.get();
  if (!dictation) co_return fail("Typing is unavailable on this desktop");
  auto type = [dictation](std::string_view text) -> Result<void> { return dictation->services().output.type_text_unicode(text); };
  co_return co_await windows::pass_key_on(app.windows, std::move(args.text), type);
}

Task<void> hide_agent_log_window(CommandCall call) {
  platform::WindowSystem& windows = call.app().windows;
  auto hide = [&windows] { return windows::hide_agent_log(windows); };
  co_return co_await core::runtime::on_main_thread(windows.main_thread(), hide);
}

Task<void> set_window_chrome_dim(CommandCall, DimArgs) { co_return Result<void>(); }
Task<void> set_dock_visibility(CommandCall, DockArgs) { co_return Result<void>(); }

Task<bool> answer_true(CommandCall) { co_return true; }
Task<void> answer_null(CommandCall) { co_return Result<void>(); }
Task<Answer<MicrophonePermission>> get_microphone_permission_status(CommandCall) { co_return json::Value("authorized"); }

Task<void> open_log_dir(CommandCall call) {
  co_return co_await open_config_folder(call.app(), kLogFolder);
}

Task<void> open_recordings_dir(CommandCall call) {
  co_return co_await open_config_folder(call.app(), kRecordingsFolder);
}

Task<void> open_screenshots_dir(CommandCall call) {
  co_return co_await open_config_folder(call.app(), kScreenshotsFolder);
}

Task<void> open_recordings_parent_dir(CommandCall call) {
  auto open = [&app = call.app()]() -> Result<void> {
    auto config_dir = core::app_config_dir();
    if (!config_dir) return fail(config_dir.error());
    std::error_code ec;
    fs::create_directories(*config_dir / "recordings", ec);
    if (ec) return fail("Failed to create recordings directory: " + core::system_error_text(ec));
    log::info(kLogTarget, "Opening recordings parent directory: {}", core::debug_quoted(config_dir->string()));
    if (auto opened = app.opener.open_path(*config_dir); !opened) {
      return fail("Failed to open recordings parent directory: " + opened.error());
    }
    return {};
  };
  co_return co_await core::runtime::spawn_blocking(std::move(open));
}

Result<bool> is_autostart(CommandCall& call) {
  for (const std::string& arg : call.app().launch_args) {
    if (arg == platform::kAutostartArgument) return true;
  }
  return false;
}

Result<Answer<EditionInfo>> get_edition_info(CommandCall&) { return json::Value(shell::edition_info()); }

Result<std::vector<std::string>> get_current_deep_link_urls(CommandCall& call) { return call.app().deep_links.current(); }

boundary::Shape microphone_permission_shape() { return boundary::one_of({"authorized", "denied", "restricted", "not_determined"}); }

boundary::Shape edition_info_shape() {
  using boundary::shape;
  auto flag = [] { return shape<bool>(); };
  auto text = [] { return shape<std::string>(); };
  return boundary::object({{"app_name", text()},
                           {"app_identifier", text()},
                           {"build_flavor", boundary::one_of({"internal", "public"})},
                           {"capabilities", boundary::object({{"developer_settings", flag()},
                                                              {"agent_log_window", flag()},
                                                              {"agent_trace_viewer", flag()},
                                                              {"local_codex_runtime", flag()},
                                                              {"memory_learning_history", flag()},
                                                              {"screenshot_evidence_debug_labels", flag()},
                                                              {"chat", flag()}})},
                           {"default_locale", text()},
                           {"analytics_enabled", flag()},
                           {"orvane_api_enabled", flag()},
                           {"website_url", text()},
                           {"privacy_url", text()},
                           {"terms_url", text()},
                           {"help_center_url", text()},
                           {"feedback_url", text()}});
}

}  // namespace orvane::app::ipc
