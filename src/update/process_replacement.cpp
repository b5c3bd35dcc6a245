#include "update/process_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "log/log.h"
#include "log/logging_setup.h"
#include "platform/app_identity.h"
#include "update/log_target.h"

namespace orvane::update {

namespace process_replacement {

// A descriptor by its number and what it refers to: a number the image
// closed and opened again for something else is not the one it was started with.
struct OpenDescriptor {
  int fd;
  dev_t device;
  ino_t inode;
  bool operator==(const OpenDescriptor&) const = default;
};

std::vector<OpenDescriptor> g_start_descriptors;  // written once in main(), read before an exec

// The process's open descriptors, by /proc/self/fd (the listing's own left out).
std::vector<OpenDescriptor> open_descriptors() {
  std::vector<OpenDescriptor> open;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return open;
  const int own = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    struct stat status {};
    if (::fstat(static_cast<int>(fd), &status) != 0) continue;
    open.push_back({static_cast<int>(fd), status.st_dev, status.st_ino});
  }
  ::closedir(listing);
  return open;
}

// Every descriptor but the standard three and those the process was started
// with is closed by the exec; when the exec fails, the image keeps them all.
void close_own_descriptors_on_exec() {
  for (const OpenDescriptor& descriptor : open_descriptors()) {
    if (descriptor.fd <= STDERR_FILENO) continue;
    if (std::ranges::find(g_start_descriptors, descriptor) != g_start_descriptors.end()) continue;
    const int flags = ::fcntl(descriptor.fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) (void)::fcntl(descriptor.fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// Returns only when the exec failed: its error text.
std::string exec(const std::filesystem::path& executable, std::vector<std::string> args) {
  args.at(0) = executable.string();
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  log::flush_logging();
  close_own_descriptors_on_exec();
  ::execv(executable.c_str(), argv.data());
  return std::strerror(errno);
}

}  // namespace process_replacement

void remember_start_descriptors() {
  process_replacement::g_start_descriptors = process_replacement::open_descriptors();
}

std::vector<std::string> relaunch_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0 && args[i].starts_with(platform::kLoginCallbackPrefix)) continue;
    kept.push_back(args[i]);
  }
  if (kept.empty()) kept.emplace_back();
  return kept;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::string& arg : relaunch_arguments(args)) {
    if (!kept.empty() && arg == platform::kAutostartArgument) continue;  // the program path stays
    kept.push_back(std::move(arg));
  }
  return kept;
}

Result<std::filesystem::path> restart_executable() {
  auto own = own_executable();
  if (!own) return own;
  if (::access(own->c_str(), X_OK) != 0) {
    return fail("the running executable " + own->string() + " cannot be started again: " + std::strerror(errno));
  }
  return own;
}

void restart_process(const std::filesystem::path& executable, const std::vector<std::string>& args) {
  log::info(kLogTarget, "[App] Restarting");
  const std::string failed = process_replacement::exec(executable, restart_arguments(args));
  log::error(kLogTarget, "[App] Cannot restart {}: {}", executable.string(), failed);
  log::flush_logging();
}

void replace_process(const ProcessReplacement& replacement, const std::vector<std::string>& args) {
  const auto kept = relaunch_arguments(args);
  log::info(kLogTarget, "[Updater] Starting v{}", replacement.version);
  const std::string failed = process_replacement::exec(replacement.layout.executable(replacement.version), kept);
  log::warn(kLogTarget, "[Updater] Cannot start v{}: {}; starting v{} again", replacement.version, failed,
            replacement.layout.running_version);
  const std::string also_failed =
      process_replacement::exec(replacement.layout.executable(replacement.layout.running_version), kept);
  log::warn(kLogTarget, "[Updater] Cannot start v{} again: {}", replacement.layout.running_version, also_failed);
  log::flush_logging();
}

}  // namespace orvane::update
