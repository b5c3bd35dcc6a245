/*
 * Registers an executable as the desktop's handler for a list of URL schemes.
 * register_url_scheme() builds the text of a .desktop entry, stops if the file already holds
 * exactly that, and otherwise writes it and runs xdg-mime to make it the default. The file thus
 * doubles as the mark that the work is done, which is why it is removed when xdg-mime fails.
 */
#include "platform_linux/url_scheme_registration.h"

#include <sys/wait.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/atomic_file.h"
#include "core/read_file.h"
#include "core/version.h"
#include "platform/app_identity.h"
#include "platform_linux/spawn_program.h"
#include "platform_linux/xdg_autostart.h"
#include "platform_linux/xdg_dirs.h"

namespace orvane::platform::linux_desktop {

namespace url_scheme_registration {

std::vector<std::string> mime_types(const std::vector<std::string>& schemes) {
  std::vector<std::string> types;
  for (const std::string& scheme : schemes) types.push_back("x-scheme-handler/" + scheme);
  return types;
}

}  // namespace url_scheme_registration

std::string url_handler_desktop_entry(const std::filesystem::path& executable, const std::vector<std::string>& schemes) {
  std::string mime_types;
  // Each type ends in a semicolon, the last one too: the schemes a and b give
  // "x-scheme-handler/a;x-scheme-handler/b;".
  for (const std::string& type : url_scheme_registration::mime_types(schemes)) mime_types += type + ";";
  return fmt::format(
      "[Desktop Entry]\nType=Application\nName={}\nExec={} %u\nTerminal=false\nNoDisplay=true\nMimeType={}\n",
      kProductName, desktop_exec_quote(executable.string()), mime_types);
}

Result<void> register_url_scheme(const UrlSchemeRegistration& registration) {
  const std::string file_name = std::string(kAppIdentifier) + ".desktop";
  std::error_code error;
  std::filesystem::create_directories(registration.applications_dir, error);
  if (error) return fail(fmt::format("cannot create {}: {}", registration.applications_dir.string(), error.message()));
  const auto entry = registration.applications_dir / file_name;
  const std::string text = url_handler_desktop_entry(registration.executable, registration.schemes);
  // A file that cannot be read counts as absent. Any difference, such as a moved executable, leads
  // to a new file and a new run of xdg-mime.
  if (auto existing = core::read_file_bytes(entry); existing && *existing == text) return {};
  if (auto written = core::write_file_atomically(entry, text); !written) {
    return fail(fmt::format("cannot write {}: {}", entry.string(), written.error()));
  }
  const std::vector<std::string> mime_types = url_scheme_registration::mime_types(registration.schemes);
  // One run covers all schemes: the entry's file name, not its path, followed by the types.
  std::vector<std::string> command{registration.xdg_mime, "default", file_name};
  command.insert(command.end(), mime_types.begin(), mime_types.end());
  auto started = spawn_program(command);
  // A failed start and a failed wait end up as the same kind of error, so one branch cleans up
  // after both.
  auto ran = started ? wait_within(*started, registration.xdg_mime_limit) : Result<int>(fail(started.error()));
  if (!ran) {
    std::filesystem::remove(entry, error);  // so that the next start tries again
    return fail(fmt::format("cannot run {}: {}", registration.xdg_mime, ran.error()));
  }
  // This is a wait status and not an exit code: exit code 1 reads as 256 here, and an end by a
  // signal fails WIFEXITED.
  if (!WIFEXITED(*ran) || WEXITSTATUS(*ran) != 0) {
    std::filesystem::remove(entry, error);
    return fail(fmt::format("{} could not make {} the handler of {}", registration.xdg_mime, file_name,
                            fmt::join(mime_types, ", ")));
  }
  return {};
}

Result<void> register_url_scheme_for_current_user(const std::vector<std::string>& schemes,
                                                  const std::filesystem::path& executable) {
  return register_url_scheme(
      {.applications_dir = xdg_data_home() / "applications", .executable = executable, .schemes = schemes});
}

}  // namespace orvane::platform::linux_desktop
