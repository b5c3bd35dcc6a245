#include "platform/linux/url_scheme_registration.h"

#include <glib.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/version.h"
#include "platform/app_identity.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_dirs.h"

namespace orvane::platform::linux_desktop {

namespace {

// Runs a program with its output dropped and returns its wait status; one
// still running at `limit` is killed.
Result<int> run_within(const char* const argv[], std::chrono::milliseconds limit) {
  GPid pid = 0;
  GError* spawn_error = nullptr;
  if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                     static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                     nullptr, nullptr, &pid, &spawn_error)) {
    std::string message = spawn_error->message;
    g_error_free(spawn_error);
    return fail(message);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return status;
    if (ended < 0) return fail(std::string("waitpid failed: ") + std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return fail(fmt::format("no answer within {} ms", limit.count()));
}

}  // namespace

std::string url_handler_desktop_entry(const std::filesystem::path& executable, std::string_view scheme) {
  return fmt::format(
      "[Desktop Entry]\nType=Application\nName={}\nExec={} %u\nTerminal=false\nNoDisplay=true\n"
      "MimeType=x-scheme-handler/{};\n",
      kProductName, desktop_exec_quote(executable.string()), scheme);
}

Result<void> register_url_scheme(const UrlSchemeRegistration& registration) {
  const std::string file_name = std::string(kAppIdentifier) + ".desktop";
  std::error_code error;
  std::filesystem::create_directories(registration.applications_dir, error);
  if (error) return fail(fmt::format("cannot create {}: {}", registration.applications_dir.string(), error.message()));
  const auto entry = registration.applications_dir / file_name;
  const std::string text = url_handler_desktop_entry(registration.executable, registration.scheme);
  if (auto existing = core::read_file_bytes(entry); existing && *existing == text) return {};
  if (auto written = core::write_file_atomically(entry, text); !written) {
    return fail(fmt::format("cannot write {}: {}", entry.string(), written.error()));
  }
  const std::string mime_type = "x-scheme-handler/" + registration.scheme;
  const char* argv[] = {registration.xdg_mime.c_str(), "default", file_name.c_str(), mime_type.c_str(), nullptr};
  auto ran = run_within(argv, registration.xdg_mime_limit);
  if (!ran) {
    std::filesystem::remove(entry, error);  // so that the next start tries again
    return fail(fmt::format("cannot run {}: {}", registration.xdg_mime, ran.error()));
  }
  if (!g_spawn_check_wait_status(*ran, nullptr)) {
    std::filesystem::remove(entry, error);
    return fail(fmt::format("{} could not make {} the handler of {}", registration.xdg_mime, file_name, mime_type));
  }
  return {};
}

Result<void> register_url_scheme_for_current_user(const std::string& scheme) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the running executable: " + error.message());
  return register_url_scheme(
      {.applications_dir = xdg_data_home() / "applications", .executable = executable, .scheme = scheme});
}

}  // namespace orvane::platform::linux_desktop
